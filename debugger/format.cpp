#include "debugger/format.h"

#include <cstdio>

bool hex_display = true;
bool rf_labels = false;

char* format_byte(char* out, unsigned v) {
    std::snprintf(out, 12, hex_display ? "%02Xh" : "%03u", v & 0xFFu);
    return out;
}

char* format_word(char* out, unsigned v) {
    std::snprintf(out, 12, hex_display ? "%04Xh" : "%05u", v & 0xFFFFu);
    return out;
}

char* format_long(char* out, unsigned v) {
    std::snprintf(out, 12, hex_display ? "%06Xh" : "%07u", v & 0xFFFFFFu);
    return out;
}
