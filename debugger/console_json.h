// The JSON text of the console's answers: one object on one line, written as it is built.
// Strings are escaped so that any bytes give valid JSON (bytes above 7Fh are taken as
// Latin-1 characters and written as \u00XX).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class JsonWriter {
public:
    JsonWriter() = default;
    // fields: the text is the members of an object whose braces are written elsewhere.
    explicit JsonWriter(bool fields) {
        if (fields) first_.push_back(true);
    }
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    // The name of the next value of an object.
    JsonWriter& key(const char* name);
    JsonWriter& value(int64_t v);
    JsonWriter& value(uint64_t v);
    JsonWriter& value(int v) { return value(static_cast<int64_t>(v)); }
    JsonWriter& value(unsigned v) { return value(static_cast<uint64_t>(v)); }
    JsonWriter& value(bool v);
    JsonWriter& value(const std::string& v);
    JsonWriter& value(const char* v);  // null for nullptr
    JsonWriter& null();
    // The members of a whole JSON object written elsewhere ("{...}"), as members here.
    JsonWriter& members_of(const std::string& object);
    const std::string& text() const { return text_; }
    void clear();

private:
    void separate();
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    std::string text_;
    std::vector<bool> first_;  // per open object or array: nothing written in it yet
    bool after_key_ = false;
};

// s as a JSON string, quotes included.
std::string json_string(const std::string& s);
