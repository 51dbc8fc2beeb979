// The debugger's console: commands read one line at a time while the machine stands
// stopped, each answered at once, in short lines of text or as one JSON object on one
// line. Any front end can offer it: it reads its lines and writes its answers through
// the functions given to console_start, and it runs inside the machine's own stop (the
// wait hook), so that a run command lets the emulation loop go on exactly as a plain run
// and the machine comes back to the console at the next stop.
//
// The command table is open: a unit above the debugger (the program's buttons, a later
// profiler) adds its own entries with console_add_commands. A command that runs the
// machine hands the console a ConsoleRun, and its answer is the stop the run ends in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "debugger/console_expr.h"
#include "debugger/console_json.h"

constexpr std::size_t CONSOLE_LINE_LIMIT = 4096;  // characters of a command line

struct ConsoleSettings {
    bool json = false;        // answers as JSON objects
    uint32_t frames = 60;     // the frames a run may take at most (a continue may name others)
    uint32_t frame_cap = 0xFFFFFFFF;  // and no run more than these, whatever it names
    bool files = true;        // commands may read and write files (the fuzz target has none)
    // The next command line, without its line end; false at the end of the input. A
    // line longer than CONSOLE_LINE_LIMIT comes as that many characters and one more.
    std::function<bool(std::string*)> read_line;
    // An answer, its line end included; written and flushed at once.
    std::function<void(const std::string&)> write;
};

// ---- Runs ----
// What a command that runs the machine asks of it. The console lets the machine go,
// and at every stop of the machine before the run is over it asks the run whether it
// has ended. Whatever the run, it also ends at a breakpoint or watchpoint that fires, at
// a debug message and after its frames.
class ConsoleRun {
public:
    virtual ~ConsoleRun() = default;
    // The machine is let go: true to run one step (an instruction, or an idle step of a
    // halted CPU) and stop again, false to run until something stops it.
    virtual bool go() = 0;
    // At a stop: the reason the run ends ("step", "finish", ...), or nullptr to go on.
    virtual const char* at_stop() = 0;
    // The run is over, whatever ended it: its temporary breakpoints go.
    virtual void end() {}
};

// ---- A command line being carried out ----
struct ConsoleWord {
    std::string text;
    std::size_t begin, end;  // offsets in the line
    int column() const { return static_cast<int>(begin) + 1; }
};

class ConsoleCall {
public:
    ConsoleCall(const std::string& line, std::vector<ConsoleWord> words);

    const std::string& line() const { return line_; }
    // Word 0 is the command; arguments follow. has(k): there is a word k.
    std::size_t words() const { return words_.size(); }
    bool has(std::size_t k) const { return k < words_.size(); }
    const ConsoleWord& word(std::size_t k) const { return words_[k]; }
    // Word k in lower case.
    std::string keyword(std::size_t k) const;

    // ---- The answer ----
    // The answer's fields (after "ok": true); say() adds a line of its text form.
    JsonWriter& json() { return json_; }
    void say(const std::string& text);
    // A failure: the answer is {"ok": false, "error": "..."} naming the column; false.
    bool fail(const std::string& message, int column);
    bool fail_at(std::size_t k, const std::string& message) { return fail(message, word(k).column()); }
    bool failed() const { return failed_; }
    const std::string& text() const { return text_; }
    const std::string& error() const { return error_; }
    int error_column() const { return error_column_; }

    // ---- Arguments ----
    // Fails on word k if there is one ("unexpected 'x'").
    bool no_more(std::size_t k);
    // Word k as an expression's value now, or as one that must lie in [low, high].
    bool value(std::size_t k, int64_t* v);
    bool value_in(std::size_t begin, std::size_t end, int64_t* v);  // text [begin, end) of the line
    bool number(std::size_t k, int64_t low, int64_t high, const char* what, int64_t* v);
    // The text from word k to the end of the line as one expression.
    bool expression_from(std::size_t k, Expression* e);
    bool value_from(std::size_t k, int64_t* v);
    // Word k as an address (prefix and expression), inside its space.
    bool address(std::size_t k, Space* space, uint32_t* a);
    // Text [begin, end) of the line as an address; column of errors as in the line.
    bool address_in(std::size_t begin, std::size_t end, Space* space, uint32_t* a);
    // Word k as a file name, without the quotes that may hold blanks; fails while the
    // session has no files.
    bool file(std::size_t k, std::string* name);
    bool file_name(std::string text, int column, std::string* name);

    // ---- Running ----
    // The machine runs when the command is done; the answer is the stop. frames: the
    // run's frame limit (0: the session's).
    void run(std::unique_ptr<ConsoleRun> run, uint32_t frames = 0);
    // A stop answered at once, for a command that changed where the machine stands
    // without running it forward (the stop fields of the answer, with this reason).
    void answer_stop(const char* reason);
    // The same for a stop at breakpoint or watchpoint number id (0: none).
    void answer_stop_at(const char* reason, uint32_t id);

private:
    friend struct ConsoleAccess;
    std::string line_;
    std::vector<ConsoleWord> words_;
    JsonWriter json_{true};
    std::string text_;
    bool failed_ = false;
    std::string error_;
    int error_column_ = 0;
    std::unique_ptr<ConsoleRun> run_;
    uint32_t run_frames_ = 0;
};

// ---- The command table ----
using ConsoleHandler = bool (*)(ConsoleCall& call);
struct ConsoleCommand {
    const char* name;        // GDB's where GDB has one
    const char* short_name;  // or nullptr
    ConsoleHandler handler;  // false when it failed (after call.fail)
    const char* usage;       // "step [N]"
    const char* help;        // one line
};
// Adds entries; a name already in the table is replaced.
void console_add_commands(const ConsoleCommand* commands, std::size_t count);
const std::vector<ConsoleCommand>& console_commands();

// ---- The session ----
// Takes the machine's stop, debug message and frame hooks and sets the machine to stop
// before its next instruction; the steps and frames of the session count from here.
void console_start(const ConsoleSettings& settings);
// Gives the hooks back (a session that read its last line has set quit_requested).
void console_end();
bool console_active();
const ConsoleSettings& console_settings();
// A command of the session has failed.
bool console_failed();
// Every executed cpu_step since the session began (a halted CPU's idle steps included),
// and the frames since then.
uint64_t console_steps();
uint64_t console_frames();
// Where a command that moved the machine without running it forward (a restored
// state of the session, say) leaves the two counts.
void console_set_position(uint64_t steps, uint64_t frames);
// Ends the session after the command that is being carried out.
void console_quit();
// Carries out one command line at a stop and writes its answer (a run's answer comes at
// the stop it ends in). Empty lines and lines starting with "#" are skipped.
void console_execute(const std::string& line);
