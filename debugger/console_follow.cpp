// The console's commands of the followed program: the call stack (`bt`), the profiler
// (`profile`, `profile on|off|reset`) and the code/data log's coverage (`coverage`).
#include <string>

#include "debugger/call_stack.h"
#include "debugger/code_data_log.h"
#include "debugger/console.h"
#include "debugger/console_answer.h"
#include "debugger/profiler.h"

namespace {

// An answer made by the unit it belongs to: its JSON members and its text, a line at a time.
bool give(ConsoleCall& c, const ConsoleAnswer& a) {
    c.json().members_of(a.json);
    std::string text = a.text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const std::size_t end = text.find('\n', start);
        c.say(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

bool cmd_bt(ConsoleCall& c) {
    if (!c.no_more(1)) return false;
    return give(c, {true, backtrace_text(), backtrace_json()});
}

bool cmd_profile(ConsoleCall& c) {
    const std::string argument = c.has(1) ? c.keyword(1) : "";
    if (!c.no_more(2)) return false;
    const ConsoleAnswer a = profile_answer(argument);
    if (!a.ok) return c.fail_at(1, "profile takes on, off or reset, or nothing for the report");
    return give(c, a);
}

bool cmd_coverage(ConsoleCall& c) {
    if (!c.no_more(1)) return false;
    return give(c, coverage_answer());
}

const ConsoleCommand follow_commands[] = {
    {"bt", nullptr, cmd_bt, "bt", "the call stack, innermost first"},
    {"profile", nullptr, cmd_profile, "profile [on|off|reset]", "the profile by function; start, stop or empty it"},
    {"coverage", nullptr, cmd_coverage, "coverage", "per symbol range, the bytes executed (with the code/data log)"},
};

}  // namespace

void console_follow_commands() {
    console_add_commands(follow_commands, sizeof follow_commands / sizeof follow_commands[0]);
}
