// The history's two switches that the machine's edits and loads set (core/history.h).
#include "core/history.h"

bool history_active;
bool history_change_pending;
bool rewind_held;
