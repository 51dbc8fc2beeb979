// Stub until scripts are written.
#include "debugger/script.h"
bool run_script_file(const char*) { return false; }
