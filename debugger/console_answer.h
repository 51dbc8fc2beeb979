// What a command of the debugger console answers: whether it did what was asked, a short
// text for a person and the same answer as a JSON object for a script.
#pragma once
#include <string>

struct ConsoleAnswer {
    bool ok;
    std::string text;
    std::string json;
};
