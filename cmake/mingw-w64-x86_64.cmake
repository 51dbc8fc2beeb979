# Cross build of the Windows programs with MinGW-w64 (Debian g++-mingw-w64-x86-64).
# The POSIX-threads compilers are used because GoogleTest needs std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

find_program(ZENTRIX_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(ZENTRIX_MINGW_CC x86_64-w64-mingw32-gcc-posix)
find_program(ZENTRIX_MINGW_RC x86_64-w64-mingw32-windres)
if(NOT ZENTRIX_MINGW_CXX OR NOT ZENTRIX_MINGW_CC OR NOT ZENTRIX_MINGW_RC)
  message(FATAL_ERROR
    "The MinGW-w64 cross compilers (x86_64-w64-mingw32-g++-posix, -gcc-posix, -windres) "
    "were not found. Install the Debian package g++-mingw-w64-x86-64 (scripts/deps.sh does).")
endif()

set(CMAKE_C_COMPILER ${ZENTRIX_MINGW_CC})
set(CMAKE_CXX_COMPILER ${ZENTRIX_MINGW_CXX})
set(CMAKE_RC_COMPILER ${ZENTRIX_MINGW_RC})
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Statically linked, so that zentrix.exe needs no MinGW DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
