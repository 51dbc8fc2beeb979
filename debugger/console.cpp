/*
 * Runs a text console that drives the debugger from lines of input and answers in plain text or
 * JSON. console_start puts its own functions into the debugger's wait, message and frame hooks,
 * and console_wait then reads lines while the machine stands stopped. console_execute splits a
 * line into words, looks the first one up in the command table and lets its handler fill a
 * ConsoleCall. A command that needs the machine to go on leaves a ConsoleRun there, which moves
 * into the one shared session and defers the answer. Later stops come back through console_wait,
 * which either continues that run or ends it and writes the owed answer.
 */
#include "debugger/console.h"

#include <cctype>
#include <cstdio>

#include "core/debug_hooks.h"
#include "core/machine.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/call_stack.h"
#include "debugger/debug_host.h"
#include "debugger/disasm.h"
#include "debugger/format.h"

void console_debugger_commands();  // console_commands.cpp: the debugger's own entries
void console_follow_commands();    // console_follow.cpp: bt, profile, coverage
void console_reverse_commands();   // console_reverse.cpp: the reverse commands and history

namespace {

// The state that the hooks and the commands share. While run is set, run_call holds the call whose
// answer is still to be written; both are set together in console_execute and given up together in
// end_run.
struct Session {
    ConsoleSettings settings;
    bool active = false;
    bool failed = false;
    bool quit = false;
    // What console_steps subtracts from the CPU's own count, so that a session starts at step 0.
    uint64_t steps_base = 0;
    uint64_t frames = 0;
    // The hooks as they stood before the session: console_end restores three of them, and
    // console_frame passes the frame on to the earlier one.
    DebuggerHooks hooks_before{};
    // The run in progress, and the answer it owes.
    std::unique_ptr<ConsoleRun> run;
    uint64_t run_frame_start = 0;
    uint32_t run_frames = 0;
    bool frames_reached = false;
    std::unique_ptr<ConsoleCall> run_call;
    // A debug message since the last stop.
    bool message = false;
    std::string message_text;
};

Session session;
std::vector<ConsoleCommand> table;

std::string lower(std::string s) {
    // The cast keeps characters above 7Fh out of std::tolower as negative values, for which it is
    // undefined.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string word_format(unsigned v) {
    char s[12];
    return format_word(s, v);
}

// Blanks separate words, except inside parentheses, brackets and quotes, so that an
// expression with blanks can be one argument: x (rr2 + 4) 16.
bool split_words(const std::string& line, std::vector<ConsoleWord>* words, ExprError* error) {
    const std::size_t n = line.size();
    std::size_t i = 0;
    for (;;) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) return true;
        const std::size_t begin = i;
        int depth = 0;
        while (i < n) {
            const char c = line[i];
            if (c == '"') {
                // Quotes are skipped as a block wherever they stand in a word, so blanks and
                // brackets inside them count for nothing. A missing closing quote is reported at
                // the opening one, as a column counted from 1.
                const std::size_t close = line.find('"', i + 1);
                if (close == std::string::npos) {
                    *error = {"a '\"' is not closed", static_cast<int>(i) + 1};
                    return false;
                }
                i = close + 1;
                continue;
            }
            if (c == '\'' && i + 2 < n && line[i + 2] == '\'') {  // a character: ' ' is one word
                i += 3;
                continue;
            }
            // A closing bracket without an opening one leaves the depth at 0, so it can't make
            // later blanks split wrongly. The two kinds of bracket share one count. With one left
            // open, the rest of the line joins this word.
            if (c == '(' || c == '[') ++depth;
            else if ((c == ')' || c == ']') && depth > 0) --depth;
            else if ((c == ' ' || c == '\t') && depth == 0) break;
            ++i;
        }
        // The offsets are kept beside the text because expressions are parsed in the whole line,
        // which makes their error columns those of the line.
        words->push_back({line.substr(begin, i - begin), begin, i});
    }
}

void write_answer(const std::string& text) {
    if (session.settings.write) session.settings.write(text);
}

// The fields of a stop: where the machine stands and why.
void stop_fields(JsonWriter& json, const char* reason, uint32_t breakpoint, const std::string& note_key,
                 const std::string& note) {
    json.key("stop").begin_object();
    json.key("pc").value(static_cast<unsigned>(pc));
    json.key("reason").value(reason);
    json.key("breakpoint");
    if (breakpoint) json.value(breakpoint);
    else json.null();
    json.key("steps").value(console_steps());
    json.key("frame").value(console_frames());
    if (!note.empty()) json.key(note_key.c_str()).value(note);
    json.end_object();
}

std::string stop_text(const char* reason, uint32_t breakpoint, const std::string& note) {
    std::string what = reason;
    if (breakpoint) what += " " + std::to_string(breakpoint);
    std::string text = "stopped: " + what + " at " + word_format(pc) + ", steps " + std::to_string(console_steps()) +
                       ", frame " + std::to_string(console_frames());
    if (!note.empty()) text += " (" + note + ")";
    disasm_line line;
    uint8_t length;
    without_breakpoints([&] { disassemble(pc, line, length); });
    char row[4 * DISASM_FIELD_SIZE];
    format_disasm_row(row, sizeof row, line, true);
    return text + "\n  " + row;
}

// The condition of the breakpoint with number id that could not be evaluated, if any
// (the error is taken: it belongs to this stop).
std::string condition_error(uint32_t id) {
    for (unsigned i = 0; i < breakpoint_count; ++i) {
        Breakpoint& bp = breakpoints[i];
        // Matches by id, not by index; a breakpoint without a condition, or with no error
        // recorded, gives the empty string.
        if (bp.id == id && bp.condition && !bp.condition->error.empty()) {
            std::string e = "condition: " + bp.condition->error;
            bp.condition->error.clear();
            return e;
        }
    }
    return "";
}

// Clears what stop_reason looks at. It runs after a stop is answered and before a new run begins,
// so that an old cause can't end the next run at once.
void forget_causes() {
    fired_breakpoint_id = 0;
    session.message = false;
    session.message_text.clear();
    session.frames_reached = false;
}

// The breakpoint that fired, a debug message, the run's own end or its frame limit.
const char* stop_reason() {
    // The order decides when several causes coincide: a breakpoint wins over a message, a message
    // over the run's own end, and that over the frame limit. Null means that nothing ends the run
    // and it may go on. The run is dereferenced, so there must be one.
    if (fired_breakpoint_id) return (fired_breakpoint_type & BP_KIND_MASK) == BP_EXEC ? "breakpoint" : "watchpoint";
    if (session.message) return "message";
    if (const char* reason = session.run->at_stop()) return reason;
    if (session.frames_reached || session.frames - session.run_frame_start >= session.run_frames) return "frames";
    return nullptr;
}

// The answer a stop gives: the fields the command put in, then the stop.
void add_stop(ConsoleCall& call, const char* reason) {
    // The id and the message are copied first, as forget_causes wipes them at the end. A message
    // takes the place of the note, and a condition's error is then left untaken on its breakpoint.
    const uint32_t id = fired_breakpoint_id;
    std::string key = "message", note = session.message ? session.message_text : "";
    if (id && note.empty()) {
        note = condition_error(id);
        key = "condition_error";
    }
    stop_fields(call.json(), reason, id, key, note);
    call.say(stop_text(reason, id, note));
    forget_causes();
}

void finish_answer(ConsoleCall& call);

void end_run(const char* reason) {
    // The run is ended and dropped before the answer is composed, and the call is moved out, so
    // the session holds neither when the next command is read.
    session.run->end();
    session.run.reset();
    std::unique_ptr<ConsoleCall> call = std::move(session.run_call);
    add_stop(*call, reason);
    finish_answer(*call);
}

void let_go(bool one_step) {
    run_permission = true;
    // The flags are set before update_step_hooks is called, here as in console_start.
    break_flag = one_step;
    update_step_hooks();
}

// The stop hook: a run in progress goes on or ends here; otherwise (and after it ends)
// commands are read until one runs the machine or the input ends.
void console_wait() {
    // With a run in progress, a stop without a reason goes straight back to the machine and reads
    // no input.
    if (session.run) {
        const char* reason = stop_reason();
        if (!reason) {
            let_go(session.run->go());
            return;
        }
        end_run(reason);
    }
    // Restores the stopped state that let_go had changed, before the stop is shown and commands
    // are read.
    break_flag = true;
    run_permission = false;
    host_show_stop();
    for (;;) {
        std::string line;
        // The end of the input, or a session without a reader, counts as quitting.
        if (session.quit || !session.settings.read_line || !session.settings.read_line(&line)) {
            session.quit = true;
            quit_requested = true;
            return;
        }
        console_execute(line);
        // Set when the command just executed started a run. The frame count is taken now, after
        // its handler, since a handler may have moved it through console_set_position. Started at
        // frame 120 with a limit of 5, the run reaches its limit at frame 125.
        if (session.run) {
            session.run_frame_start = session.frames;
            let_go(session.run->go());
            return;
        }
        if (session.quit) {
            quit_requested = true;
            return;
        }
    }
}

void console_mbox(int kind, uint16_t a) {
    // Kept for the next stop, where stop_reason finds it and add_stop makes it the note; the
    // message is shown as usual too.
    session.message = true;
    session.message_text = debug_mbox_text(kind, a);
    show_debug_mbox(kind, a);
}

void console_frame() {
    ++session.frames;
    // Frames count without a run as well, but the limit applies to a run alone. The flag makes the
    // stop be requested once, not again at the frames that pass before the machine stops.
    if (session.run && !session.frames_reached && session.frames - session.run_frame_start >= session.run_frames) {
        session.frames_reached = true;
        debugger_stop();
    }
    session.hooks_before.frame();
}

const ConsoleCommand* find_command(const std::string& name) {
    for (const ConsoleCommand& c : table)
        if (name == c.name || (c.short_name && name == c.short_name)) return &c;
    return nullptr;
}

void finish_answer(ConsoleCall& call) {
    std::string out;
    // A failed call loses the text and fields it had gathered and gives just its error.
    // session.failed then stays set until the next console_start, so a later success doesn't hide
    // it.
    if (call.failed()) {
        session.failed = true;
        if (session.settings.json) {
            JsonWriter json;
            json.begin_object().key("ok").value(false).key("error").value(call.error());
            json.key("column").value(call.error_column()).end_object();
            out = json.text();
        } else {
            out = "error: " + call.error();
        }
    } else if (session.settings.json) {
        // The call's JSON is a list of members without outer braces, so the object is closed
        // around it here, as in {"ok": true, "stop": {...}}.
        out = "{\"ok\": true";
        if (!call.json().text().empty()) out += ", " + call.json().text();
        out += "}";
    } else {
        out = call.text().empty() ? "ok" : call.text();
    }
    write_answer(out + "\n");
}

}  // namespace

// ---- ConsoleCall ----

struct ConsoleAccess {
    // Moves the run out of the call, which keeps none; the result is null when the handler asked
    // for no run.
    static std::unique_ptr<ConsoleRun> take_run(ConsoleCall& call, uint32_t* frames) {
        *frames = call.run_frames_;
        return std::move(call.run_);
    }
};

ConsoleCall::ConsoleCall(const std::string& line, std::vector<ConsoleWord> words)
    : line_(line), words_(std::move(words)) {}

// Gives "" for a word that isn't there, so a handler can compare optional words without testing
// for them first.
std::string ConsoleCall::keyword(std::size_t k) const { return has(k) ? lower(words_[k].text) : ""; }

void ConsoleCall::say(const std::string& text) {
    if (!text_.empty()) text_ += "\n";
    text_ += text;
}

bool ConsoleCall::fail(const std::string& message, int column) {
    // The first error stands and later ones are dropped. The result is false in either case, so
    // that callers can write return fail(...).
    if (!failed_) {
        failed_ = true;
        error_column_ = column;
        error_ = message + " (column " + std::to_string(column) + ")";
    }
    return false;
}

bool ConsoleCall::no_more(std::size_t k) {
    if (!has(k)) return true;
    return fail_at(k, "unexpected '" + word(k).text + "'");
}

bool ConsoleCall::value(std::size_t k, int64_t* v) { return value_in(word(k).begin, word(k).end, v); }

bool ConsoleCall::value_in(std::size_t begin, std::size_t end, int64_t* v) {
    Expression e;
    ExprError error;
    if (!e.parse(line_, begin, end, &error) || !e.evaluate(v, &error)) return fail(error.message, error.column);
    return true;
}

bool ConsoleCall::number(std::size_t k, int64_t low, int64_t high, const char* what, int64_t* v) {
    // Both bounds are allowed values. *v is written before the test, so it holds the rejected
    // number when this returns false.
    if (!value(k, v)) return false;
    if (*v < low || *v > high)
        return fail_at(k, std::string(what) + " " + std::to_string(*v) + " outside " + std::to_string(low) + "-" +
                              std::to_string(high));
    return true;
}

bool ConsoleCall::expression_from(std::size_t k, Expression* e) {
    ExprError error;
    // Reads to the end of the line, past the end of word k, so blanks outside brackets are fine
    // but no further argument can follow.
    if (!e->parse(line_, word(k).begin, line_.size(), &error)) return fail(error.message, error.column);
    return true;
}

bool ConsoleCall::value_from(std::size_t k, int64_t* v) {
    Expression e;
    ExprError error;
    if (!expression_from(k, &e)) return false;
    if (!e.evaluate(v, &error)) return fail(error.message, error.column);
    return true;
}

bool ConsoleCall::address_in(std::size_t begin, std::size_t end, Space* space, uint32_t* a) {
    Expression e;
    ExprError error;
    int64_t v;
    if (!e.parse_address(line_, begin, end, space, &error) || !e.evaluate(&v, &error))
        return fail(error.message, error.column);
    std::size_t at = begin;
    while (at < end && line_[at] == ' ') ++at;
    // The size is asked for after the parse, because parse_address is handed the space by pointer.
    // With a size of 10000h, 65535 passes and 65536 fails with the limit shown as FFFFh.
    if (v < 0 || v >= space_size(*space)) {
        char limit[16];
        std::snprintf(limit, sizeof limit, "%Xh", space_size(*space) - 1);
        return fail(std::to_string(v) + " outside the " + space_name(*space) + " space (0-" + limit + ")",
                    static_cast<int>(at) + 1);
    }
    *a = static_cast<uint32_t>(v);
    return true;
}

bool ConsoleCall::address(std::size_t k, Space* space, uint32_t* a) {
    return address_in(word(k).begin, word(k).end, space, a);
}

bool ConsoleCall::file(std::size_t k, std::string* name) { return file_name(word(k).text, word(k).column(), name); }

bool ConsoleCall::file_name(std::string text, int column, std::string* name) {
    if (!session.settings.files) return fail("this session reads and writes no files", column);
    // One pair of enclosing quotes is removed, so a name may contain blanks; "" becomes empty and
    // is refused below.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (text.empty()) return fail("a file name is missing", column);
    *name = text;
    return true;
}

void ConsoleCall::run(std::unique_ptr<ConsoleRun> run, uint32_t frames) {
    run_ = std::move(run);
    // Zero frames means the session's default, and the cap applies to both: with a default of 600
    // and a cap of 100, 0 gives 100. Nothing starts here; console_execute takes the run once the
    // handler has returned.
    run_frames_ = frames ? frames : session.settings.frames;
    if (run_frames_ > session.settings.frame_cap) run_frames_ = session.settings.frame_cap;
}

void ConsoleCall::answer_stop(const char* reason) { add_stop(*this, reason); }

void ConsoleCall::answer_stop_at(const char* reason, uint32_t id) {
    // Old causes go first, so that a leftover message can't become the note; the id is then set
    // for add_stop, which clears it again.
    forget_causes();
    fired_breakpoint_id = id;
    add_stop(*this, reason);
}

// ---- The table ----

void console_add_commands(const ConsoleCommand* commands, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        bool replaced = false;
        for (ConsoleCommand& c : table) {
            // Compares the characters, not the pointers. A command of the same name is replaced in
            // its place, which lets the entries be registered repeatedly without doubling.
            if (std::string(c.name) == commands[i].name) {
                c = commands[i];
                replaced = true;
            }
        }
        if (!replaced) table.push_back(commands[i]);
    }
}

const std::vector<ConsoleCommand>& console_commands() {
    // Registered here too, so the table is filled even before a session has started.
    console_debugger_commands();
    console_follow_commands();
    console_reverse_commands();
    return table;
}

// ---- The session ----

void console_start(const ConsoleSettings& settings) {
    console_debugger_commands();
    console_follow_commands();
    console_reverse_commands();
    // Restarting an active session must not save the hooks again: they would be the console's own,
    // and console_frame would call itself without end.
    if (!session.active) session.hooks_before = debugger_hooks;
    session.settings = settings;
    // A limit of 0 would be reached as soon as a run starts, so both are raised to at least 1.
    if (session.settings.frames == 0) session.settings.frames = 1;
    if (session.settings.frame_cap == 0) session.settings.frame_cap = 1;
    session.active = true;
    session.failed = false;
    session.quit = false;
    session.steps_base = cpu_steps();
    session.frames = 0;
    session.run.reset();
    session.run_call.reset();
    forget_causes();
    // The session follows the program from its start, so that `bt` knows every open call.
    follow_program(FOLLOW_CALL_STACK, true);
    debugger_hooks.wait = console_wait;
    debugger_hooks.mbox = console_mbox;
    debugger_hooks.frame = console_frame;
    // The machine stands stopped before its next instruction.
    break_flag = true;
    run_permission = false;
    update_step_hooks();
}

void console_end() {
    if (!session.active) return;
    // A run still in progress is told of its end, but the answer it owed is dropped with its call.
    if (session.run) {
        session.run->end();
        session.run.reset();
    }
    session.run_call.reset();
    // The hooks the session took, as they were (the others follow their own owners).
    debugger_hooks.wait = session.hooks_before.wait;
    debugger_hooks.mbox = session.hooks_before.mbox;
    debugger_hooks.frame = session.hooks_before.frame;
    follow_program(FOLLOW_CALL_STACK, false);
    session.active = false;
}

bool console_active() { return session.active; }
const ConsoleSettings& console_settings() { return session.settings; }
bool console_failed() { return session.failed; }
uint64_t console_steps() { return cpu_steps() - session.steps_base; }
uint64_t console_frames() { return session.frames; }

void console_execute(const std::string& line) {
    std::size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
    // Blank lines and lines starting with # get no answer at all, not even "ok".
    if (first >= line.size() || line[first] == '#') return;
    std::vector<ConsoleWord> words;
    ExprError error;
    const bool split = split_words(line, &words, &error);
    // The call is made even when splitting failed, since errors are reported through it like those
    // of a handler.
    auto call = std::make_unique<ConsoleCall>(line, words);
    if (line.size() > CONSOLE_LINE_LIMIT) {
        call->fail("line longer than " + std::to_string(CONSOLE_LINE_LIMIT) + " characters", 1);
    } else if (!split) {
        call->fail(error.message, error.column);
    } else if (const ConsoleCommand* command = find_command(call->keyword(0))) {
        command->handler(*call);
    } else {
        call->fail_at(0, "unknown command '" + words[0].text + "'");
    }
    uint32_t frames = 0;
    std::unique_ptr<ConsoleRun> run = ConsoleAccess::take_run(*call, &frames);
    // A run counts only if the handler didn't fail. It then takes the call along, and nothing is
    // written until end_run answers. Otherwise the run is ended unused and the answer follows at
    // once.
    if (run && !call->failed()) {
        forget_causes();
        session.run = std::move(run);
        session.run_frames = frames;
        session.run_call = std::move(call);
        return;
    }
    if (run) run->end();
    finish_answer(*call);
}

// Just sets the flag; console_wait acts on it after the command's answer has been written.
void console_quit() { session.quit = true; }

void console_set_position(uint64_t steps, uint64_t frames) {
    // Chosen so that console_steps gives steps now: with the CPU at 1000 and steps 400 the base is
    // 600, and 50 steps later the count is 450. For steps above the CPU's count the unsigned base
    // wraps, and the subtraction in console_steps wraps it back.
    session.steps_base = cpu_steps() - steps;
    session.frames = frames;
}
