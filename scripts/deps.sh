#!/usr/bin/env bash
# Installs the Debian packages that building and testing Zentrix need, only those that
# are missing. Runs as root, or through sudo otherwise.
set -eu

packages=(
    cmake g++ make pkg-config           # native build
    libedit-dev                         # the line editor of zentrix-headless --debug on a terminal
    googletest libgtest-dev             # unit tests (and the sources for the Windows tests)
    libbenchmark-dev                    # bench/
    nlohmann-json3-dev                  # the debugger console's JSON answers
    g++-mingw-w64-x86-64                # zentrix.exe
    wine64 wine                         # running the Windows programs
    xvfb xdotool x11-utils              # a virtual display and driving windows on it
    imagemagick python3 python3-pil     # pictures in the end-to-end tests
    nasm dosbox                         # KESTREL.COM and its tests
    clang libclang-rt-14-dev            # fuzz targets (libFuzzer)
    socat sox valgrind                  # serial link and sound tests, memory checks
    libxxhash-dev liblz4-dev            # the history's hashes and compression (native trees)
    libz-mingw-w64-dev                  # the history's compression in the Windows programs
    python3-xxhash                      # the movie tests rewrite a movie's checksum
    pulseaudio pulseaudio-utils         # a paced sound sink for the pace tests of zentrix.exe
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [ "$status" != "install ok installed" ]; then missing+=("$package"); fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "deps: all ${#packages[@]} packages are installed"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
    echo "deps: missing ${missing[*]}; run this script as root or install sudo" >&2
    exit 1
fi

echo "deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q "${missing[@]}" </dev/null
