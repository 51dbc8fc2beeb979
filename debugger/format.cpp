/*
 * Turns numbers into the debugger's texts and typed texts back into numbers; hex_display picks the
 * base for the formatters and for parse_number. The formatters fill the caller's buffer and return
 * it. The parsers share parse_base, which stops at the first character that is no digit, so
 * "1020h" reads as 1020h, and gives 0 when there is no number.
 */
#include "debugger/format.h"

#include <cstdio>
#include <cstring>

bool hex_display = true;
bool rf_labels = false;

// out needs room for 12 bytes. Higher bits of v are dropped: 1FFh shows as "FFh" or "255".
char* format_byte(char* out, unsigned v) {
    std::snprintf(out, 12, hex_display ? "%02Xh" : "%03u", v & 0xFFu);
    return out;
}

char* format_word(char* out, unsigned v) {
    std::snprintf(out, 12, hex_display ? "%04Xh" : "%05u", v & 0xFFFFu);
    return out;
}

// Seven is only the minimum decimal width: FFFFFFh gives "16777215".
char* format_long(char* out, unsigned v) {
    std::snprintf(out, 12, hex_display ? "%06Xh" : "%07u", v & 0xFFFFFFu);
    return out;
}

namespace {

int digit_value(char c, unsigned base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
}

// Reads like "%x" / "%u" of the C library: blanks, an optional sign, then digits (a
// hexadecimal number may carry "0x"). A minus sign negates modulo 2^32, as they do;
// a number too large for 32 bits stays FFFFFFFFh whatever its sign.
bool parse_base(const char* text, unsigned base, uint32_t* out) {
    *out = 0;
    if (!text) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Skipped only when a hex digit follows, so "0xg" still reads as 0.
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2], 16) >= 0) p += 2;
    if (digit_value(*p, base) < 0) return false;
    uint64_t value = 0;
    for (int d; (d = digit_value(*p, base)) >= 0; ++p) {
        value = value * base + static_cast<unsigned>(d);
        // Held just past 32 bits, so that further digits cannot wrap the 64-bit value back into
        // range.
        if (value > 0xFFFFFFFFull) value = 0x100000000ull;
    }
    if (value > 0xFFFFFFFFull) *out = 0xFFFFFFFFu;
    else *out = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(value)) : static_cast<uint32_t>(value);
    return true;
}

}  // namespace

// The result tells a typed 0 from text without a number.
bool read_hex(const char* text, uint32_t* value) { return parse_base(text, 16, value); }

uint32_t parse_hex(const char* text) {
    uint32_t v;
    parse_base(text, 16, &v);
    return v;
}

uint32_t parse_decimal(const char* text) {
    uint32_t v;
    parse_base(text, 10, &v);
    return v;
}

uint32_t parse_number(const char* text) { return hex_display ? parse_hex(text) : parse_decimal(text); }

// Works in place and removes one lowercase h at most; the length test keeps empty text from being
// indexed at -1.
char* drop_trailing_h(char* text) {
    std::size_t n = std::strlen(text);
    if (n && text[n - 1] == 'h') text[n - 1] = 0;
    return text;
}
