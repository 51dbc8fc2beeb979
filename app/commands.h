// The main window's menu commands, by the ids its menu sends. Macros rather than an
// enum, because the Windows resource compiler reads this file too (the menu in
// platform/win32/zentrix.rc).
#pragma once

#define ID_FILE_OPEN_ROM 40013
#define ID_FILE_EXIT 40014
#define ID_WINDOW_REGISTER 40018
#define ID_WINDOW_WATCH 40021
#define ID_WINDOW_ALL 40023
#define ID_WINDOW_DISASM 40024
#define ID_SIZE_1X1 40027
#define ID_SIZE_2X2 40028
#define ID_SIZE_3X3 40029
#define ID_SIZE_4X4 40030
#define ID_WINDOW_MEMORY 40034
#define ID_WINDOW_BREAKPOINT 40047
#define ID_FILE_PCX_1X1 40057
#define ID_FILE_PCX_2X2 40058
#define ID_FILE_PCX_3X3 40059
#define ID_FILE_PCX_4X4 40060
#define ID_FILE_LOAD_STATE 40068
#define ID_FILE_SAVE_STATE 40069
#define ID_MISC_SPEED_100 40072
#define ID_MISC_SPEED_50 40073
#define ID_MISC_SPEED_25 40074
#define ID_MISC_SOUND_ON 40075
#define ID_MISC_SOUND_OFF 40076
#define ID_LINK_NONE 40083
#define ID_LINK_COM1 40084
#define ID_LINK_COM2 40086
#define ID_LINK_COM3 40087
#define ID_LINK_COM4 40088
#define ID_WINDOW_CALL_STACK 40091
#define ID_WINDOW_PROFILER 40092
#define ID_FILE_RECORD_MOVIE 40100
#define ID_FILE_STOP_RECORDING 40101
#define ID_FILE_PLAY_MOVIE 40102
#define ID_MISC_HISTORY_ON 40103
#define ID_MISC_HISTORY_OFF 40104
