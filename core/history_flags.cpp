// The switches that the machine's edits and loads set (core/history.h) and the loop's
// flag for a position with work waiting (core/loop.h): apart, so that a program that only
// loads images, the assembler, links without the history and the loop.
#include "core/history.h"

bool history_active;
bool history_change_pending;
bool rewind_held;
bool position_attention;
