/*
 * Appends JSON to one growing string as calls arrive, with no tree in between. Each value, key or
 * opening bracket first passes through separate(), which decides on a comma from two pieces of
 * state: first_, a stack with a flag per open level, and after_key_. Begin and end calls must pair
 * up, since nothing checks the nesting or that a key is followed by a value.
 */
#include "debugger/console_json.h"

#include <cstdio>

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    char e[8];
                    std::snprintf(e, sizeof e, "\\u%04x", c);
                    out += e;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

void JsonWriter::separate() {
    // The key has already written the comma for its pair, so the value after it takes none.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) text_ += ", ";
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::open(char bracket) {
    separate();
    text_ += bracket;
    // Pushed after separate(), so that the comma before the bracket is judged by the outer level.
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
    text_ += bracket;
    if (!first_.empty()) first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::begin_object() { return open('{'); }
JsonWriter& JsonWriter::end_object() { return close('}'); }
JsonWriter& JsonWriter::begin_array() { return open('['); }
JsonWriter& JsonWriter::end_array() { return close(']'); }

JsonWriter& JsonWriter::members_of(const std::string& object) {
    // Text without both braces is ignored, and "{ }" adds nothing, not even a comma.
    if (object.size() < 2 || object.front() != '{' || object.back() != '}') return *this;
    std::size_t first = 1, last = object.size() - 1;
    while (first < last && object[first] == ' ') ++first;
    if (first == last) return *this;  // an empty object
    separate();
    text_.append(object, first, last - first);
    return *this;
}

JsonWriter& JsonWriter::key(const char* name) {
    separate();
    text_ += json_string(name);
    text_ += ": ";
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(int64_t v) {
    separate();
    text_ += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::value(uint64_t v) {
    separate();
    text_ += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::value(bool v) {
    separate();
    text_ += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(const std::string& v) {
    separate();
    text_ += json_string(v);
    return *this;
}

JsonWriter& JsonWriter::value(const char* v) { return v ? value(std::string(v)) : null(); }

JsonWriter& JsonWriter::null() {
    separate();
    text_ += "null";
    return *this;
}

void JsonWriter::clear() {
    // A writer with a level still open, as one made for fields has, restarts with one empty level.
    const bool fields = !first_.empty();
    text_.clear();
    first_.assign(fields ? 1 : 0, true);
    after_key_ = false;
}
