// The debugger's console against small programs assembled here: every command's main
// path and its errors, the stop answers of the run commands, breakpoints with conditions
// in the machine's own table, and looking without side effects.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/console_input.h"
#include "asm_text.h"
#include "core/history.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/state_file.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/profiler.h"
#include "debugger/console.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "machine_fixture.h"
#include "temp_dir.h"

namespace {

// r0 counts the passes of the loop, r1 the calls of bump, internal RAM 90h keeps r0.
const char* const PROGRAM = R"(
counter     EQU 90h
            ORG 1000h
            DW ignore, ignore, ignore, ignore, ignore, ignore, ignore, ignore
            DW ignore, ignore, ignore, ignore, ignore, ignore, ignore, ignore
start:      MOV SYS,#00h
            MOV SPL,#00h
            MOV PS0,#00h
            MOV r0,#00h
            MOV r1,#00h
loop:       INC r0
            CALL bump
after:      MOV R(counter),r0
            BR loop
bump:       INC r1
            RET
ignore:     IRET
)";
// Its addresses, as the listing gives them.
constexpr uint16_t START = 0x1020, LOOP = 0x102C, CALL_BUMP = 0x102E, AFTER = 0x1031, BUMP = 0x1035, RET = 0x1037;

// The JSON answer of a failure whose message ends with "(column N)".
std::string failure(const std::string& message) {
    // The closing parenthesis is the last character, so the digits run from just after "(column "
    // (8 characters) to one before the end: "a count from 1 on (column 6)" gives "6". A message
    // without that ending must not come here, since rfind would find nothing.
    const std::size_t at = message.rfind("(column ");
    const std::string column = message.substr(at + 8, message.size() - at - 9);
    return "{\"ok\": false, \"error\": \"" + message + "\", \"column\": " + column + "}";
}

// A line and the error it must give (the whole message, its column included).
struct LineError {
    const char* line;
    // The text is pasted unescaped into the expected JSON by failure, so a quote inside it has to
    // be written here in its JSON form, with a backslash of its own.
    const char* error;
};

// The breakpoint table and its numbering are global and outlive a session, so the fixture empties
// them around each test. A test may call run several times: the machine, the breakpoints and the
// symbols carry over from one session to the next, while the step count starts again.
class ConsoleTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        clear_breakpoints();
        // Clearing the table is separate from numbering. The tests expect the first breakpoint
        // they set to be number 1, whatever ran before in this process.
        restart_breakpoint_numbers();
        load(PROGRAM);
    }
    void TearDown() override {
        console_end();
        clear_breakpoints();
    }

    // Also called by tests that want another program than PROGRAM. Only the bytes of the new image
    // are copied, so what an earlier load put outside them stays in ROM. A failed ASSERT here
    // leaves this function only, not the test that called it.
    void load(const char* source) {
        program_ = assemble_text(source);
        ASSERT_TRUE(program_.errors.empty()) << program_.errors[0];
        // The logical start address serves directly as the offset into ROM. A program must
        // therefore sit where the reset mapping shows the same physical address, as it does at
        // 1000h.
        std::memcpy(EXTERNAL_ROM + program_.start, program_.image.data(), program_.image.size());
        write_file("program.sym", asm_symbol_text(program_));
        ASSERT_TRUE(load_symbol_file("program.sym"));
        // A program given to load must have its first instruction at 1020h, whatever else it
        // contains; pc is not taken from the assembler's result.
        pc = START;
    }

    // A session on these lines (then the end of the input); the answers, one per line.
    std::vector<std::string> run(const std::vector<std::string>& lines, bool json = true, uint32_t frames = 3,
                                 bool files = true) {
        std::deque<std::string> input(lines.begin(), lines.end());
        std::vector<std::string> answers;
        ConsoleSettings settings;
        settings.json = json;
        settings.frames = frames;
        settings.files = files;
        // Returning false reports the end of the input, which ends the session just as quit does.
        // The lambda refers to the locals of run, so the session has to be over before run
        // returns.
        settings.read_line = [&](std::string* line) {
            if (input.empty()) return false;
            *line = input.front();
            input.pop_front();
            return true;
        };
        settings.write = [&](const std::string& text) {
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(text.back(), '\n');
            std::size_t start = 0;
            // One write may carry several lines. Each is cut off at its newline, and text after
            // the last newline would be lost, which is why the newline at the end is checked
            // first.
            for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
                answers.push_back(text.substr(start, nl - start));
        };
        console_input_commands();
        console_start(settings);
        // Returns only once the session has asked to quit, so a command that runs the program is
        // carried out in here, between the reading of two lines.
        emulation_loop();
        console_end();
        EXPECT_TRUE(quit_requested) << "the session ends the loop";
        // The flag is global. Left set, it would still be there for the next session of the same
        // test, and its loop would have nothing to wait for.
        quit_requested = false;
        return answers;
    }
    // The one answer of a single command after the setup lines (whose answers are dropped).
    std::string answer(const std::string& command, std::vector<std::string> setup = {}) {
        const std::size_t before = setup.size();
        setup.push_back(command);
        std::vector<std::string> a = run(setup);
        EXPECT_EQ(a.size(), before + 1) << command;
        return a.size() == before + 1 ? a.back() : "";
    }

    // Each line alone in a session: its one answer is exactly its failure.
    void expect_failures(const std::vector<LineError>& cases) {
        // A fresh session per case keeps the answers apart, but the machine is not reset between
        // them. A case that did change something would show in the checks that callers make
        // afterwards.
        for (const LineError& c : cases) EXPECT_EQ(answer(c.line), failure(c.error)) << c.line;
    }

    // The fixture object is built before SetUp and destroyed after TearDown, so program.sym and
    // the files of the tests are written while this directory is the current one.
    TempCurrentDirectory dir_{"zentrix_console_"};
    AsmResult program_;
};

// The breakpoint is passed as ready JSON, "null" or a number such as "1", because it goes in
// without quotes. The pc appears in decimal: 102Ch is written 4140.
std::string stop(unsigned at, const char* reason, const char* breakpoint, uint64_t steps, uint64_t frame) {
    return "{\"ok\": true, \"stop\": {\"pc\": " + std::to_string(at) + ", \"reason\": \"" + reason +
           "\", \"breakpoint\": " + breakpoint + ", \"steps\": " + std::to_string(steps) +
           ", \"frame\": " + std::to_string(frame) + "}}";
}

// ---- Runs ----

TEST_F(ConsoleTest, StepCountsEveryExecutedInstructionFromTheSessionStart) {
    // The numbers go on across commands: one step, then four more, make the five MOVs before loop.
    // The position line is compared by its beginning only, which leaves the cycle open.
    const auto a = run({"step", "s 4", "info position"});
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], stop(0x1023, "step", "null", 1, 0));
    EXPECT_EQ(a[1], stop(LOOP, "step", "null", 5, 0));
    EXPECT_EQ(a[2].rfind("{\"ok\": true, \"pc\": 4140, \"steps\": 5, \"frame\": 0, \"line\": 0, \"cycle\": ", 0), 0u)
        << a[2];
}

TEST_F(ConsoleTest, NextRunsOverACallAndCountsItsInstructions) {
    // Six steps are the five MOVs and INC r0, which leaves pc on the CALL. The last "next 2" runs
    // the MOV at after (10) and then BR loop, INC r0 and CALL (11 to 13), reaching 1035h, the
    // address right behind the two-byte BR.
    const auto a = run({"step 6", "next", "print r1", "next 2"});
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], stop(CALL_BUMP, "step", "null", 6, 0));
    // CALL, INC r1 and RET ran: three steps, and the machine stands after the call.
    EXPECT_EQ(a[1], stop(AFTER, "step", "null", 9, 0));
    EXPECT_EQ(a[2], "{\"ok\": true, \"value\": 1}");
    // BR loop goes back: Step Over runs until the instruction after it, bump, comes next.
    EXPECT_EQ(a[3], stop(BUMP, "step", "null", 13, 0));
    EXPECT_EQ(breakpoint_count, 0u) << "Step Over leaves no breakpoint behind";
}

TEST_F(ConsoleTest, NextLooksAtTheBranchWithoutFiringItsBreakpoints) {
    // A read watchpoint on BR loop's displacement byte (1034h): only the debugger reads it.
    const auto a = run({"step 10", "watch read 1034h", "next"});
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], stop(0x1033, "step", "null", 10, 0));
    EXPECT_EQ(a[2], stop(BUMP, "step", "null", 13, 0));
    // The BR itself has run by now too, so this also shows that fetching an instruction's bytes is
    // no read for a watchpoint.
    EXPECT_EQ(breakpoints[0].hits, 0u);
}

TEST_F(ConsoleTest, FinishRunsToTheReturnOfTheInnermostCall) {
    // The arrival at bump takes the five MOVs, INC r0 and CALL, seven steps. INC r1 and RET make
    // nine, and r1 == 1 proves that the body ran before the stop.
    const auto a = run({"until bump", "finish", "print pc == after && r1 == 1"});
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], stop(BUMP, "until", "null", 7, 0));
    EXPECT_EQ(a[1], stop(AFTER, "finish", "null", 9, 0));
    EXPECT_EQ(a[2], "{\"ok\": true, \"value\": 1}");
}

TEST_F(ConsoleTest, FinishPassesTheReturnsOfCallsMadeOnTheWay) {
    // outer calls inner twice; finish from the start of outer ends at its own return.
    load(R"(
            ORG 1020h
            MOV SYS,#00h
            MOV SPL,#00h
            CALL outer
back:       BR back
outer:      CALL inner
            CALL inner
            RET
inner:      NOP
            RET
)");
    const AsmResult& p = program_;
    // The addresses come from the symbol table rather than constants, so the program can be edited
    // without recounting its bytes. A label that is missing leaves 0, and the comparison of the
    // stop then fails.
    uint16_t outer = 0, back = 0;
    for (const AsmSymbol& s : p.symbols) {
        if (s.name == "outer") outer = static_cast<uint16_t>(s.value);
        if (s.name == "back") back = static_cast<uint16_t>(s.value);
    }
    // The third step is CALL outer itself, so finish begins with that call open and with both
    // calls of inner still to come. The first RET it meets belongs to inner and must not end it.
    const auto a = run({"step 3", "finish"});
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], stop(outer, "step", "null", 3, 0));
    // CALL, NOP, RET twice and outer's RET: seven more steps.
    EXPECT_EQ(a[1], stop(back, "finish", "null", 10, 0));
}

TEST_F(ConsoleTest, ContinueEndsAtItsFrameLimitOrTheSessionsOne) {
    // The session's limit is set to 1 frame here. The explicit 2 overrides it for one command, and
    // the plain c then adds the session's one, so the frame counter, which runs on from the
    // session start, reads 3.
    const auto a = run({"continue 2", "c"}, true, 1);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_NE(a[0].find("\"reason\": \"frames\", \"breakpoint\": null"), std::string::npos) << a[0];
    EXPECT_NE(a[0].find("\"frame\": 2}"), std::string::npos) << a[0];
    EXPECT_NE(a[1].find("\"frame\": 3}"), std::string::npos) << a[1];
}

TEST_F(ConsoleTest, AHaltedCpuStepsIdle) {
    load(R"(
            ORG 1020h
            HALT
            NOP
)");
    // HALT is one step and leaves pc at 1021h. The three steps after it execute nothing but are
    // still counted, giving 4, so stepping on a halted CPU comes to an end instead of waiting for
    // an instruction.
    const auto a = run({"step", "step 3", "info position"});
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], stop(0x1021, "step", "null", 1, 0));
    EXPECT_EQ(a[1], stop(0x1021, "step", "null", 4, 0)) << "idle steps are steps, pc stays";
    EXPECT_NE(a[2].find("\"cycle\": "), std::string::npos);
}

TEST_F(ConsoleTest, RunArgumentErrorsRunNothing) {
    // Columns count from 1 and name the offending word. Where something is missing they point just
    // past the end of the line: "s r0 +" has six characters and reports column 7.
    expect_failures({
        {"step 0", "a count from 1 on (column 6)"},
        {"next -1", "a count from 1 on (column 6)"},
        {"s r0 +", "a value is missing (column 7)"},
        {"continue 0", "a number of frames from 1 on (column 10)"},
        {"finish now", "unexpected 'now' (column 8)"},
        {"until", "an address is missing (column 6)"},
        {"until b:0", "code runs at a logical or a p: physical address (column 7)"},
        {"until loop bump", "unexpected 'bump' (column 12)"},
    });
    // The counter can still be read after the session has ended; here it belongs to the last case.
    EXPECT_EQ(console_steps(), 0u);
    EXPECT_EQ(pc, START);
    EXPECT_EQ(breakpoint_count, 0u);
}

// ---- Breakpoints and watchpoints ----

TEST_F(ConsoleTest, AConditionalBreakpointStopsOnlyWhereItsConditionHolds) {
    // A pass is INC r0, CALL, INC r1, RET, MOV and BR. Arrivals with r0 from 0 to 3 go by without
    // a stop, and the first stop comes after 29 steps, the second after 1565, still inside frame
    // 0.
    const auto a = run({"break loop if r0 == 4", "c", "print r0", "c", "info breakpoints"});
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0], "{\"ok\": true, \"id\": 1}");
    // Five instructions to the loop, six a pass: the fifth arrival, with r0 = 4, stops.
    EXPECT_EQ(a[1], stop(LOOP, "breakpoint", "1", 5 + 4 * 6, 0));
    EXPECT_EQ(a[2], "{\"ok\": true, \"value\": 4}");
    // r0 comes back to 4 after 256 passes.
    EXPECT_EQ(a[3], stop(LOOP, "breakpoint", "1", 5 + 4 * 6 + 256 * 6, 0));
    // Hits count the stops, not the arrivals: loop was reached 261 times by now, with the
    // condition true twice. The condition is shown as it was typed.
    EXPECT_EQ(a[4],
              "{\"ok\": true, \"breakpoints\": [{\"id\": 1, \"kind\": \"exec\", \"space\": \"logical\", \"address\": 4140, "
              "\"value\": null, \"condition\": \"r0 == 4\", \"enabled\": true, \"hits\": 2}]}");
    ASSERT_EQ(breakpoint_count, 1u) << "the machine's own table";
    EXPECT_EQ(breakpoints[0].type, BP_EXEC);
    EXPECT_EQ(breakpoints[0].address, LOOP);
}

TEST_F(ConsoleTest, AFalseConditionNeverStops) {
    // r1 is a byte and cannot exceed 255, so the whole condition stays false even when r0 is 4.
    // The run must then end at the session's frame limit of 3.
    const auto a = run({"break loop if r0 == 4 && r1 > 300", "c"});
    ASSERT_EQ(a.size(), 2u);
    EXPECT_NE(a[1].find("\"reason\": \"frames\", \"breakpoint\": null"), std::string::npos) << a[1];
    EXPECT_EQ(breakpoints[0].hits, 0u);
}

TEST_F(ConsoleTest, AWatchpointStopsAfterTheAccessThatMatches) {
    // r1 is internal RAM 01h: the third INC r1 writes 3 there.
    const auto a = run({"watch write r:1 3", "continue", "print [1]", "info breakpoints"});
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], "{\"ok\": true, \"id\": 1}");
    EXPECT_NE(a[1].find("\"pc\": " + std::to_string(RET) + ", \"reason\": \"watchpoint\", \"breakpoint\": 1,"),
              std::string::npos)
        << a[1];
    EXPECT_EQ(a[2], "{\"ok\": true, \"value\": 3}");
    // The register file address r:1 is listed as logical address 1, the space in which the machine
    // tests accesses.
    EXPECT_NE(a[3].find("\"kind\": \"write\", \"space\": \"logical\", \"address\": 1, \"value\": 3,"), std::string::npos)
        << a[3];
}

TEST_F(ConsoleTest, AnAccessWatchpointIsOneNumberOfTwoEntries) {
    // The store at after is the program's only access to 90h. It finds 2 there in the third pass,
    // when r0 is already 3, and 3 in the fourth, so the two c commands stop one pass apart.
    const auto a = run({"watch access 90h if [90h] >= 2", "c", "c", "info breakpoints", "delete 1", "info breakpoints"});
    ASSERT_EQ(a.size(), 6u);
    // The condition reads the byte before the instruction's own store: the first stop is
    // the read or write of 90h after it held 2.
    EXPECT_NE(a[1].find("\"reason\": \"watchpoint\", \"breakpoint\": 1"), std::string::npos) << a[1];
    EXPECT_NE(a[2].find("\"reason\": \"watchpoint\", \"breakpoint\": 1"), std::string::npos) << a[2];
    EXPECT_NE(a[3].find("\"kind\": \"access\""), std::string::npos) << a[3];
    EXPECT_NE(a[3].find("\"hits\": 2"), std::string::npos) << a[3];
    EXPECT_EQ(a[5], "{\"ok\": true, \"breakpoints\": []}");
    // This counts table entries, not numbers. If delete took away only the read or the write half,
    // the list above could look empty while an entry stayed behind.
    EXPECT_EQ(breakpoint_count, 0u);
}

TEST_F(ConsoleTest, DisabledBreakpointsDoNotFireUntilEnabled) {
    // A disabled breakpoint keeps its number and its entry, so enable finds it again. A delete
    // without a number empties the whole list.
    const auto a = run({"break bump", "disable 1", "c 1", "enable 1", "c", "delete", "info breakpoints"});
    ASSERT_EQ(a.size(), 7u);
    EXPECT_NE(a[2].find("\"reason\": \"frames\""), std::string::npos) << a[2];
    EXPECT_NE(a[4].find("\"pc\": 4149, \"reason\": \"breakpoint\", \"breakpoint\": 1"), std::string::npos) << a[4];
    EXPECT_EQ(a[6], "{\"ok\": true, \"breakpoints\": []}");
}

TEST_F(ConsoleTest, BreakpointsOfACommandFileHaveNumbersToo) {
    // This goes straight into the table, past the console. The session must still give the entry a
    // number, or a stop there could not be named and the entry could not be deleted.
    add_breakpoint(BUMP, BP_EXEC, BP_ANY_VALUE, false);
    const auto a = run({"continue", "delete 1", "info breakpoints"});
    ASSERT_EQ(a.size(), 3u);
    EXPECT_NE(a[0].find("\"reason\": \"breakpoint\", \"breakpoint\": 1"), std::string::npos) << a[0];
    EXPECT_EQ(a[1], "{\"ok\": true}");
}

TEST_F(ConsoleTest, APhysicalBreakpointHoldsWhateverBankIsMapped) {
    // The stop still reports the logical pc, while the list gives the physical address. Both are
    // 4149 here because bump lies at the same number in either space.
    const auto a = run({"break p:bump", "c", "info breakpoints"});
    ASSERT_EQ(a.size(), 3u);
    EXPECT_NE(a[1].find("\"pc\": 4149, \"reason\": \"breakpoint\""), std::string::npos) << a[1];
    EXPECT_NE(a[2].find("\"kind\": \"exec\", \"space\": \"physical\", \"address\": 4149"), std::string::npos) << a[2];
    EXPECT_EQ(breakpoints[0].type, BP_EXEC_PHYSICAL);
}

TEST_F(ConsoleTest, AConditionThatCannotBeToldStopsAndSaysWhy) {
    // The first arrival has r0 = 0, so the division fails at once. A condition without a result
    // counts as a reason to stop and its error goes along with the answer; skipping it silently
    // would hide the mistake.
    const auto a = run({"break loop if 10 / r0 == 1", "c"});
    ASSERT_EQ(a.size(), 2u);
    EXPECT_NE(a[1].find("\"reason\": \"breakpoint\", \"breakpoint\": 1"), std::string::npos) << a[1];
    EXPECT_NE(a[1].find("\"condition_error\": \"condition: division by zero\""), std::string::npos) << a[1];
}

TEST_F(ConsoleTest, ADebugMessageStopsTheRun) {
    load(R"(
            ORG 1020h
            MOV r1,#5
            MOV 8000h,r1
spin:       BR spin
)");
    // Without this switch the write to 8000h would not be reported. With it the machine raises its
    // message, and the session turns that into a stop whose answer carries the text.
    mbox_wrrom = true;
    const auto a = run({"c"});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NE(a[0].find("\"reason\": \"message\""), std::string::npos) << a[0];
    EXPECT_NE(a[0].find("\"message\": \"Write to ROM address: 8000h (008000h)\""), std::string::npos) << a[0];
}

TEST_F(ConsoleTest, BreakpointErrorsChangeNothing) {
    const std::vector<LineError> cases = {
        {"break", "an address is missing (column 6)"},
        {"break v:10", "code runs at a logical or a p: physical address (column 7)"},
        {"break 10000h", "65536 outside the logical space (0-FFFFh) (column 7)"},
        {"break loop when r0", "unexpected 'when' (a condition starts with 'if') (column 12)"},
        {"break loop if", "a condition is missing (column 14)"},
        {"break loop if r0 ==", "a value is missing (column 20)"},
        {"break nowhere", "unknown name 'nowhere' (column 7)"},
        {"watch", "read, write or access is missing (column 6)"},
        {"watch peek 10", "unexpected 'peek' (read, write or access) (column 7)"},
        {"watch read v:10", "the machine tests no access to video memory or BRAM (column 12)"},
        {"watch read 90h 256", "value 256 outside 0-255 (column 16)"},
        {"delete 7", "no breakpoint 7 (column 8)"},
        {"disable", "a breakpoint number is missing (column 8)"},
        {"enable 0", "no breakpoint 0 (column 8)"},
        {"info", "breakpoints or position is missing (column 5)"},
        {"info registers", "unexpected 'registers' (breakpoints or position) (column 6)"},
    };
    SymbolRecord loop{LOOP, 0, "loop"};
    insert_symbol(loop);
    expect_failures(cases);
    EXPECT_EQ(breakpoint_count, 0u);
    EXPECT_TRUE(console_failed());
    // Breakpoints belong to the table and not to the session, so the first one has to be set again
    // for this case only because the failures before it added nothing.
    EXPECT_EQ(answer("break loop", {"break loop"}), failure("breakpoint 1 is there already (column 7)"));
    // Breakpoint 1 on loop is still in the table after the session. It has to go, and the
    // numbering has to restart, for the next message to name number 1 again.
    restart_breakpoint_numbers();
    clear_breakpoints();
    // Access covers read and write, so it collides with an existing write watchpoint at the same
    // address even though the two kinds differ.
    EXPECT_EQ(answer("watch access 90h", {"watch write 90h"}), failure("breakpoint 1 is there already (column 14)"));
}

TEST_F(ConsoleTest, TheTableHoldsNoMoreThanItsEntries) {
    // The filler addresses all differ and lie away from loop and 90h, so the refusals below come
    // from the full table and not from a duplicate. The until command fails as well, since it
    // needs an entry for its target while it runs.
    for (unsigned i = 0; i < MAX_BREAKPOINTS; ++i) add_breakpoint(0x8000 + i, BP_EXEC, BP_ANY_VALUE, false);
    const auto a = run({"break loop", "until loop", "watch access 90h"});
    ASSERT_EQ(a.size(), 3u);
    for (const std::string& line : a)
        EXPECT_NE(line.find("the breakpoint table is full (512 entries)"), std::string::npos) << line;
    EXPECT_EQ(breakpoint_count, MAX_BREAKPOINTS);
}

// ---- Looking and changing ----

TEST_F(ConsoleTest, LookingHasNoSideEffect) {
    reg_file[UARTS] = 0x1D;  // receive data waiting, error flags set
    // UARTR is read through the debugger between two looks at UARTS. The status must still be 29
    // (1Dh) afterwards: a debugger read may not act like the program fetching the received byte.
    const auto a = run({"print UARTS", "x r:2Dh 1", "regs", "disasm", "print [r:UARTR]", "print UARTS"});
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[0], "{\"ok\": true, \"value\": 29}");
    EXPECT_EQ(a[1], "{\"ok\": true, \"space\": \"register\", \"address\": 45, \"bytes\": [29]}");
    EXPECT_NE(a[2].find("\"UARTS\": 29,"), std::string::npos);
    EXPECT_EQ(a[5], "{\"ok\": true, \"value\": 29}");
    EXPECT_EQ(reg_file[UARTS], 0x1D);
    EXPECT_EQ(fake.boxes.size(), 0u);
}

TEST_F(ConsoleTest, RegsNamesEveryRegisterAsTheRegisterWindowDoes) {
    reg_file[MMU2] = 5;
    const std::string a = answer("regs", {"set r3 7"});
    // The beginning fixes the order of the first registers, with pc first and in decimal (1020h is
    // 4128). R03 shows the 7 because the working registers start at internal RAM 00h here.
    EXPECT_EQ(a.rfind("{\"ok\": true, \"regs\": {\"pc\": 4128, \"R00\": 0, \"R01\": 0, \"R02\": 0, \"R03\": 7,", 0), 0u) << a;
    EXPECT_NE(a.find("\"MMU2\": 5,"), std::string::npos);
    EXPECT_NE(a.find("\"R18h\": 0,"), std::string::npos) << "an unnamed register by its number";
    EXPECT_NE(a.find("\"SG1W15\": 0}}"), std::string::npos) << a.substr(a.size() - 40);
    std::size_t names = 0;
    // Each key is followed by a quote, a colon and a space, so counting that sequence counts the
    // keys. Moving on by one character is enough to get past a match.
    for (std::size_t at = 0; (at = a.find("\": ", at)) != std::string::npos; ++at) ++names;
    EXPECT_EQ(names, 2u + 1u + 128u) << "ok, regs, pc and 128 registers";
}

TEST_F(ConsoleTest, SetWritesRegistersWithTheirSideEffects) {
    // A pair holds its high byte in the even register, so 1234h in rr2 gives r2 = 12h and r3 =
    // 34h. The later commands in the list fail one by one without ending the session.
    const auto a = run({"set pc loop", "set rr2 1234h", "set MMU2 3", "print pc == 102Ch && r2 == 12h && r3 == 34h",
                        "set pc 10000h", "set r16 1", "set PS1 256", "set nothing 1", "set r0"});
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[0], "{\"ok\": true}");
    EXPECT_EQ(a[3], "{\"ok\": true, \"value\": 1}");
    // 5000h lies 1000h into the third 8 KB window (4000h to 5FFFh), the one MMU2 selects. With
    // bank 3 that makes 6000h + 1000h = 7000h.
    EXPECT_EQ(logical_to_physical(0x5000), 3 * 0x2000 + 0x1000) << "MMU2 maps bank 3 at once";
    EXPECT_EQ(a[4], "{\"ok\": false, \"error\": \"65536 does not fit pc (column 8)\", \"column\": 8}");
    EXPECT_EQ(a[5], "{\"ok\": false, \"error\": \"no working register r16 (r0-r15) (column 5)\", \"column\": 5}");
    EXPECT_EQ(a[6], "{\"ok\": false, \"error\": \"256 does not fit PS1 (column 9)\", \"column\": 9}");
    EXPECT_EQ(a[7], "{\"ok\": false, \"error\": \"unknown register 'nothing' (column 5)\", \"column\": 5}");
    EXPECT_EQ(a[8], "{\"ok\": false, \"error\": \"a value is missing (column 7)\", \"column\": 7}");
}

TEST_F(ConsoleTest, XAndWriteInEverySpace) {
    // The second byte written at p:1FFFFFh goes to physical 0, since the last address is followed
    // by the first. Reading two bytes back wraps the same way, so ROM itself is checked below to
    // tell the two apart.
    const auto a = run({"write 0E000h 1 2 3", "x 0E000h 3", "write p:1FFFFFh 41h 42h", "x p:1FFFFFh 2",
                        "write v:3FFFh 7", "x v:3FFFh", "write b:10h 9", "x b:10h 1", "write r:LCC 0C0h", "x r:30h 1",
                        "x 0FFFFh 2"});
    ASSERT_EQ(a.size(), 11u);
    EXPECT_EQ(a[1], "{\"ok\": true, \"space\": \"logical\", \"address\": 57344, \"bytes\": [1, 2, 3]}");
    EXPECT_EQ(a[3], "{\"ok\": true, \"space\": \"physical\", \"address\": 2097151, \"bytes\": [65, 66]}")
        << "the address wraps within its space";
    EXPECT_EQ(EXTERNAL_ROM[0], 0x42);
    // No count was given here. The comma after the 7 shows that x then lists more than one byte;
    // the others depend on the default count and are left open.
    EXPECT_NE(a[5].find("\"bytes\": [7, "), std::string::npos) << a[5];
    EXPECT_EQ(a[7], "{\"ok\": true, \"space\": \"bram\", \"address\": 16, \"bytes\": [9]}");
    EXPECT_EQ(a[9], "{\"ok\": true, \"space\": \"register\", \"address\": 48, \"bytes\": [192]}");
    EXPECT_EQ(EXTERNAL_RAM[0], 1) << "E000h is external RAM";
}

TEST_F(ConsoleTest, AddressErrorsNameTheirSpace) {
    // An address over the limit is reported in decimal with the range of its space in hex, except
    // inside brackets, where the expression's own check writes 10000h. That check works on signed
    // values, as r0 - 1 with r0 = 0 shows by giving -1.
    const std::vector<LineError> cases = {
        {"x", "an address is missing (column 2)"},
        {"x 10000h", "65536 outside the logical space (0-FFFFh) (column 3)"},
        {"x p:200000h", "2097152 outside the physical space (0-1FFFFFh) (column 3)"},
        {"x v:4000h", "16384 outside the vram space (0-3FFFh) (column 3)"},
        {"x r:80h", "128 outside the register space (0-7Fh) (column 3)"},
        {"x b:20000h", "131072 outside the bram space (0-1FFFFh) (column 3)"},
        {"x 0 0", "count 0 outside 1-65536 (column 5)"},
        {"x 0 1 2", "unexpected '2' (column 7)"},
        {"x (1 +", "a value is missing (column 7)"},
        {"x (1 + 2", "')' is missing (column 9)"},
        {"write 0", "a byte is missing (column 8)"},
        {"write 0 300", "byte 300 outside 0-255 (column 9)"},
        {"print [10000h]", "address 10000h outside the logical space (0-FFFFh) (column 8)"},
        {"print [r0 - 1]", "address -1 outside the logical space (0-FFFFh) (column 8)"},
        {"disasm p:0", "code is disassembled at logical addresses (column 8)"},
        {"disasm 0 1001", "count 1001 outside 1-1000 (column 10)"},
    };
    expect_failures(cases);
    EXPECT_EQ(EXTERNAL_RAM[0], 0);
}

TEST_F(ConsoleTest, DisasmShowsTheWindowsTextWithSymbols) {
    SymbolRecord s{BUMP, 0, "bump"};
    insert_symbol(s);
    const auto a = run({"disasm call_site 1", "disasm", "disasm loop 2"}, false);
    // In text form: the line as the disassembly window's Copy writes it.
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ(a[0], "error: unknown name 'call_site' (column 8)");
    EXPECT_EQ(a[1].rfind("1020h : 58h 00h 19h XXX MOV R19h,#00h", 0), 0u) << a[1];
    // The first command fails with one line, the second lists ten instructions by default and the
    // third two. XXX fills the places of the bytes an instruction does not have, up to four.
    EXPECT_EQ(a.size(), 1u + 10u + 2u);
    EXPECT_EQ(a[12].rfind("102Eh : 49h 10h 35h XXX CALL bump", 0), 0u) << a[12];
    const std::string json = answer("disasm loop 2");
    EXPECT_EQ(json.rfind("{\"ok\": true, \"lines\": [\"102Ch : 08h 00h XXX XXX INC R00h", 0), 0u) << json;
    // The next address, 4145 or 1031h, follows the three-byte CALL at 102Eh. A client can hand it
    // to the next disasm to go on without a gap.
    EXPECT_NE(json.find("\"next\": 4145}"), std::string::npos) << json;
}

// ---- Expressions in commands ----

TEST_F(ConsoleTest, PrintTakesTheRestOfTheLine) {
    SymbolRecord s{BUMP, 0, "bump"};
    insert_symbol(s);
    // The whole rest of the line is one expression, spaces included. (1035h - 1) / 2 is 2074, and
    // 'A' | 20h is 61h. The short command name p has no meaning inside an expression, so "print p"
    // looks for a symbol.
    const auto a = run({"p 1 + 2 * 3", "print (bump - 1) / 2", "print 'A' | 20h", "print p", "print"}, false);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0], "7 (7h)");
    EXPECT_EQ(a[1], "2074 (81Ah)");
    EXPECT_EQ(a[2], "97 (61h)");
    EXPECT_EQ(a[3], "error: unknown name 'p' (column 7)");
    EXPECT_EQ(a[4], "error: an expression is missing (column 6)");
}

// ---- Buttons and stylus ----

TEST_F(ConsoleTest, PressReleaseAndTheStylus) {
    // A pressed button reads as a 0 bit, so the expected value is the idle one with bit 80h
    // cleared. The buttons stay held when a session ends, which lets the next session release the
    // rest.
    const uint16_t keys = key_matrix[13];
    run({"press a,up", "release up"});
    EXPECT_EQ(key_matrix[13], keys & ~0x80u) << "A held, Up let go";
    run({"release"});
    EXPECT_EQ(key_matrix[13], keys);
    // The column selects the word of the matrix and the row the bit: 12,9 clears bit 200h (1
    // shifted by 9) in word 12. The refused commands after it must leave that contact closed.
    const auto a = run({"touch 12,9", "touch 13,0", "touch 0, 10", "press b"});
    EXPECT_EQ(key_matrix[12] & 0x200u, 0u) << "grid point 12,9 closed";
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[1], "{\"ok\": false, \"error\": \"column 13 outside 0-12 (column 7)\", \"column\": 7}");
    EXPECT_EQ(a[2], "{\"ok\": false, \"error\": \"row 10 outside 0-9 (column 9)\", \"column\": 9}");
    EXPECT_NE(a[3].find("unknown button 'b'"), std::string::npos);
    run({"untouch"});
    EXPECT_EQ(key_matrix[12] & 0x200u, 0x200u);
}

// ---- Files ----

using ConsoleFileTest = ConsoleTest;

TEST_F(ConsoleFileTest, LoadSymbolsStatesPicturesAndTraces) {
    write_file("code.bin", std::string("\xD8\xFE", 2));  // BR T,$
    write_file("p.sym", asm_symbol_text(program_));
    // The name after save-state gets .zxs added, while load-state is given it in full. A file
    // ending in .sym is taken by load as symbols and needs no address, unlike code.bin.
    const auto a = run({"load code.bin,p:2000h", "x p:2000h 2", "symbols p.sym", "print bump", "step 2",
                        "save-state here", "step", "load-state here.zxs", "pcx shot.pcx 2", "trace run.log calls",
                        "until after", "trace off", "load p.sym"});
    ASSERT_EQ(a.size(), 13u);
    EXPECT_EQ(a[1], "{\"ok\": true, \"space\": \"physical\", \"address\": 8192, \"bytes\": [216, 254]}");
    EXPECT_EQ(a[3], "{\"ok\": true, \"value\": 4149}");
    EXPECT_EQ(a[5], "{\"ok\": true, \"file\": \"here.zxs\"}");
    // Loading the state puts pc back to 4134 (1026h), where it was after two steps, but the count
    // stays at 3: it tells how many instructions the session has run.
    EXPECT_EQ(a[7].rfind("{\"ok\": true, \"pc\": 4134, \"steps\": 3, ", 0), 0u) << "back before the third step: " << a[7];
    // A PCX file begins with the byte 0Ah.
    EXPECT_EQ(read_file("shot.pcx").substr(0, 1), "\x0A");
    EXPECT_NE(read_file("run.log").find("CALL"), std::string::npos) << read_file("run.log");
    EXPECT_EQ(a[12], "{\"ok\": true}");
    EXPECT_EQ(trace_file, nullptr);
}

TEST_F(ConsoleFileTest, FileErrors) {
    write_file("junk.zxs", "not a state");
    // No code.bin exists in this directory, yet its cases complain about the address. The address
    // is thus checked before the file is opened. The column then points at the address, or at the
    // file name where no address is given.
    const std::vector<LineError> cases = {
        {"load missing.bin,0", "cannot read 'missing.bin' (column 6)"},
        {"load code.bin", "a binary image needs its address: load FILE,ADDR (column 6)"},
        {"load code.bin,v:0", "a load goes to a physical address (0-1FFFFFh) (column 15)"},
        {"load code.bin,200000h", "a load goes to a physical address (0-1FFFFFh) (column 15)"},
        {"load", "a file is missing (column 5)"},
        {"symbols missing.sym", "cannot read 'missing.sym' (column 9)"},
        {"load-state junk.zxs", "'junk.zxs' is not a state file (column 12)"},
        {"load-state missing.zxs", "cannot read 'missing.zxs' (column 12)"},
        {"save-state no/such/dir/x", "cannot write 'no/such/dir/x.zxs' (column 12)"},
        {"pcx no/such/dir/x.pcx", "cannot write 'no/such/dir/x.pcx' (100x160 at scale 1) (column 5)"},
        {"pcx x.pcx 5", "scale 5 outside 1-4 (column 11)"},
        {"trace no/such/dir/x.log", "cannot create 'no/such/dir/x.log' (column 7)"},
        {"trace x.log everything", "unexpected 'everything' (all, calls, dma, int, uart, comma-separated) (column 13)"},
        {"trace", "a file or 'off' is missing (column 6)"},
        {"load \"unclosed", "a '\\\"' is not closed (column 6)"},
    };
    expect_failures(cases);
    EXPECT_EQ(trace_file, nullptr);
}

TEST_F(ConsoleFileTest, ASessionWithoutFilesRefusesThem) {
    // The last argument turns files off for the session. The empty read below confirms that the
    // refused save-state left no content behind.
    const auto a = run({"save-state x", "pcx x.pcx"}, true, 3, false);
    ASSERT_EQ(a.size(), 2u);
    for (const std::string& line : a) EXPECT_NE(line.find("this session reads and writes no files"), std::string::npos);
    EXPECT_EQ(read_file("x.zxs"), "");
}

// ---- The session ----

TEST_F(ConsoleTest, CommentsAndEmptyLinesAreSkippedAndBadLinesFailAlone) {
    // The first four lines get no answer at all, so two remain: the error and the reply to quit.
    // The failure stays recorded although quit succeeded after it.
    const auto a = run({"", "   ", "# a note", "  # another", "frobnicate 1", "quit", "step"});
    ASSERT_EQ(a.size(), 2u) << "the step after quit is never read";
    EXPECT_EQ(a[0], "{\"ok\": false, \"error\": \"unknown command 'frobnicate' (column 1)\", \"column\": 1}");
    EXPECT_EQ(a[1], "{\"ok\": true}");
    EXPECT_TRUE(console_failed());
    EXPECT_EQ(console_steps(), 0u);
}

TEST_F(ConsoleTest, ALineTooLongIsRefused) {
    // With the command word in front, the line has 4102 characters. It is refused as a whole,
    // hence column 1, and the digits are not evaluated.
    const std::string a = answer("print " + std::string(CONSOLE_LINE_LIMIT, '1'));
    EXPECT_EQ(a, "{\"ok\": false, \"error\": \"line longer than 4096 characters (column 1)\", \"column\": 1}");
}

TEST_F(ConsoleTest, TextAnswersAreShortLines) {
    // In text form a stop takes two lines, the second showing the instruction at the new pc. That
    // makes five lines for four commands.
    const auto a = run({"step", "break bump", "info breakpoints", "quit"}, false);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0], "stopped: step at 1023h, steps 1, frame 0");
    EXPECT_EQ(a[1].rfind("  1023h : 58h 00h 1Dh XXX MOV R1Dh,#00h", 0), 0u) << a[1];
    EXPECT_EQ(a[2], "breakpoint 1");
    EXPECT_EQ(a[3], "1: exec logical 1035h, hits 0");
    EXPECT_EQ(a[4], "bye");
}

TEST_F(ConsoleTest, HelpListsTheTableThatLaterUnitsExtend) {
    // The array is static, so a pointer to it remains valid after this test has ended.
    static const ConsoleCommand extra[] = {
        {"ping", nullptr, [](ConsoleCall& c) {
             // The handler adds its own members to the answer that is already begun, and returning
             // true makes it an "ok": true one.
             c.json().key("pong").value(true);
             return true;
         },
         "ping", "answers pong"},
    };
    console_add_commands(extra, 1);
    const auto a = run({"ping", "help ping", "help s", "help nothing"});
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], "{\"ok\": true, \"pong\": true}");
    EXPECT_EQ(a[1], "{\"ok\": true, \"commands\": [{\"name\": \"ping\", \"short\": null, \"usage\": \"ping\", \"help\": "
                    "\"answers pong\"}]}");
    EXPECT_NE(a[2].find("\"name\": \"step\", \"short\": \"s\""), std::string::npos);
    EXPECT_NE(a[3].find("unknown command 'nothing'"), std::string::npos);
}

TEST_F(ConsoleTest, ResetStartsTheMachineAgainAndKeepsTheBreakpoints) {
    // The steps move pc away from 1020h so that the reset has something to undo. The final c shows
    // that the breakpoint is not merely listed but still stops the run.
    const auto a = run({"break bump", "step 8", "reset", "info breakpoints", "c"});
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[2], "{\"ok\": true, \"pc\": 4128}");
    EXPECT_NE(a[3].find("\"id\": 1"), std::string::npos);
    EXPECT_NE(a[4].find("\"pc\": 4149, \"reason\": \"breakpoint\""), std::string::npos) << a[4];
}

}  // namespace

// ---- The followed program: bt, profile, coverage ----

// main calls outer, outer calls inner (which the test writes after it).
constexpr const char* NESTED_CALLS = R"(
            ORG 1020h
            MOV SYS,#00h
            MOV SPL,#00h
            CALL outer
back:       BR back
outer:      CALL inner
            RET
)";

TEST_F(ConsoleTest, BtNamesEveryOpenCallInnermostFirstAndProfileCountsThem) {
    // The joined string is a temporary that lives until the end of this statement, so the pointer
    // is good for as long as load uses it.
    load((std::string(NESTED_CALLS) + R"(
inner:      NOP
            RET
)").c_str());
    uint16_t outer = 0, inner = 0;
    for (const AsmSymbol& s : program_.symbols) {
        if (s.name == "outer") outer = static_cast<uint16_t>(s.value);
        if (s.name == "inner") inner = static_cast<uint16_t>(s.value);
    }
    const auto a = run({"profile on", "until inner", "bt", "finish", "bt", "profile", "bt 1", "profile sideways"});
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[0], "{\"ok\": true, \"profiling\":true}");
    // The session follows the program from its start: both calls are known at inner.
    const std::string frames = "{\"ok\": true, \"frames\":[{\"call_site\":" + std::to_string(outer) +
                               ",\"function\":" + std::to_string(inner) + ",";
    EXPECT_EQ(a[2].rfind(frames, 0), 0u) << a[2];
    EXPECT_NE(a[2].find("\"symbol\":\"inner\""), std::string::npos) << a[2];
    EXPECT_NE(a[2].find("\"symbol\":\"outer\""), std::string::npos) << a[2];
    EXPECT_EQ(a[4].find("\"symbol\":\"inner\""), std::string::npos) << "inner returned: " << a[4];
    EXPECT_NE(a[4].find("\"symbol\":\"outer\""), std::string::npos) << a[4];
    EXPECT_NE(a[5].find("\"symbol\":\"inner\""), std::string::npos) << a[5];
    EXPECT_NE(a[5].find("\"calls\":1"), std::string::npos) << a[5];
    EXPECT_EQ(a[6], failure("unexpected '1' (column 4)"));
    EXPECT_EQ(a[7], failure("profile takes on, off or reset, or nothing for the report (column 9)"));
}

TEST_F(ConsoleTest, FinishRunsToTheReturnOfTheCallNotToARetUsedAsAJump) {
    load((std::string(NESTED_CALLS) + R"(
inner:      MOVW rr0,#cont
            PUSHW rr0
            RET
cont:       NOP
            RET
)").c_str());
    uint16_t outer = 0;
    for (const AsmSymbol& s : program_.symbols)
        if (s.name == "outer") outer = static_cast<uint16_t>(s.value);
    // The RET in inner takes the pushed address of cont off the stack and jumps there; only the
    // second RET uses the address that CALL pushed. Stopping at the first one would leave finish
    // at cont, still inside inner.
    const auto a = run({"until inner", "finish", "bt"});
    ASSERT_EQ(a.size(), 3u);
    // CALL inner is three bytes long and stands first in outer, so the return address is outer +
    // 3.
    EXPECT_NE(a[1].find("\"pc\": " + std::to_string(outer + 3) + ", \"reason\": \"finish\""), std::string::npos)
        << "back in outer after its CALL of inner: " << a[1];
    EXPECT_EQ(a[2].find("\"symbol\":\"inner\""), std::string::npos) << a[2];
}

TEST_F(ConsoleTest, AProfileStartedInASessionGoesOnCountingAfterIt) {
    load((std::string(NESTED_CALLS) + R"(
inner:      NOP
            RET
)").c_str());
    run({"profile on"});
    ASSERT_TRUE(profiling());
    break_flag = false;  // the session left the machine stopped
    // Seven steps reach back: two MOVs, CALL outer, CALL inner, NOP and two RETs. The other five
    // spin on BR back and add no calls.
    for (int i = 0; i < 12; ++i) cpu_step();  // into outer and inner, and back
    const ProfileReport report = profile_report();
    // The profiler is global too. It is stopped and cleared before the checks, because a failing
    // ASSERT would leave the test early and let the counts run into the next one. The report is
    // already held in a local by then.
    profile_stop();
    profile_reset();
    const auto inner = std::find_if(report.rows.begin(), report.rows.end(),
                                    [](const ProfileRow& r) { return r.name == "inner"; });
    ASSERT_NE(inner, report.rows.end()) << "the calls after the session are counted";
    EXPECT_EQ(inner->calls, 1u);
}

TEST_F(ConsoleTest, BtAndCoverageAnswerInTextToo) {
    const auto a = run({"until bump", "bt", "coverage"}, false);
    ASSERT_GE(a.size(), 4u);
    // Text answers vary in length, so the lines are searched instead of indexed. "#0 " starts the
    // line of the innermost call.
    EXPECT_NE(std::find_if(a.begin(), a.end(), [](const std::string& l) { return l.rfind("#0 ", 0) == 0; }), a.end());
    EXPECT_NE(std::find_if(a.begin(), a.end(), [](const std::string& l) { return l.find("bump") != std::string::npos; }),
              a.end());
}

// ---- Reverse execution on the history ----

TEST_F(ConsoleTest, ReverseCommandsGoBackToWhereTheForwardRunWas) {
    // The history has to run before the session starts, as the reverse commands refuse to work
    // without one.
    history_start();
    const auto a = run({"step 5", "regs", "step 3", "reverse-step 3", "regs", "goto 2", "info position", "rs",
                        "break bump", "goto 0", "continue", "continue", "rc", "history", "history 1", "rs 0"});
    history_stop();
    ASSERT_EQ(a.size(), 16u);
    EXPECT_EQ(a[3].find("\"reason\": \"step\""), a[0].find("\"reason\": \"step\"")) << a[3];
    // On the history, steps is a position in time: 5 + 3 - 3 gives 5. Going back therefore lowers
    // the count, where loading a state does not.
    EXPECT_NE(a[3].find("\"steps\": 5,"), std::string::npos) << a[3];
    EXPECT_EQ(a[4], a[1]) << "five steps in, as the run that never went back";
    EXPECT_NE(a[6].find("\"steps\": 2,"), std::string::npos) << a[6];
    EXPECT_NE(a[7].find("\"steps\": 1,"), std::string::npos) << a[7];
    // Forward twice to bump, then back to the first hit of the breakpoint.
    EXPECT_NE(a[10].find("\"reason\": \"breakpoint\", \"breakpoint\": 1"), std::string::npos) << a[10];
    // The end of the answer from "steps" on holds the moment of the stop. From step 0, bump is
    // reached after 7 steps and again after 13; going back from the second must give the same tail
    // as the first.
    const std::string first_hit = a[10].substr(a[10].find("\"steps\""));
    EXPECT_NE(a[12].find("\"reason\": \"breakpoint\", \"breakpoint\": 1, " + first_hit), std::string::npos)
        << a[12] << " / " << a[10];
    EXPECT_EQ(a[13].rfind("{\"ok\": true, \"first\": 0, \"last\": ", 0), 0u) << a[13];
    EXPECT_EQ(a[14], failure("unexpected '1' (column 9)"));
    EXPECT_EQ(a[15].rfind("{\"ok\": false", 0), 0u) << a[15];
}

TEST_F(ConsoleTest, BtAfterGoingBackShowsTheCallsOpenThen) {
    // inner waits some 28 frames, so that the history takes a checkpoint while both calls
    // are open.
    load((std::string(NESTED_CALLS) + R"(
inner:      MOV r2,#4
wait2:      MOV r1,#0
wait1:      DBNZ r0,wait1
            DBNZ r1,wait1
            DBNZ r2,wait2
done:       NOP
            RET
)").c_str());
    history_start();
    // The inner loop runs 4 x 256 x 256 times, since a counter that starts at 0 takes 256
    // decrements to return to 0. The limit of 60 frames is needed for until to get to done; the
    // usual 3 would stop it on the way.
    const auto a = run({"until done", "bt", "rs 1", "bt", "goto 0", "bt", "until done", "bt", "finish", "bt",
                        "profile on", "rs 3", "goto 2", "until done", "profile"},
                       true, 60);
    history_stop();
    ASSERT_EQ(a.size(), 15u);
    const auto frames = [](const std::string& answer) {
        // An answer without a "frames" member counts as zero calls instead of throwing.
        return nlohmann::json::parse(answer).value("frames", nlohmann::json::array()).size();
    };
    EXPECT_EQ(frames(a[1]), 2u) << a[1];
    EXPECT_EQ(a[3], a[1]) << "one step back, from the checkpoint inside inner: the same two calls";
    EXPECT_EQ(frames(a[5]), 0u) << "at the start no call is open: " << a[5];
    EXPECT_EQ(a[7], a[1]) << "forward again, the same two calls";
    EXPECT_EQ(frames(a[9]), 1u) << "inner returned: " << a[9];
    // Profiled across moves back: the cycles the machine ran, every one counted once.
    const auto profile = nlohmann::json::parse(a[14]);
    // Exclusive cycles leave out the functions called, so they add up to the total exactly. A
    // replay that counted cycles twice, or lost the open function, would break the equality.
    uint64_t sum = 0;
    for (const auto& f : profile["functions"]) sum += f["exclusive"].get<uint64_t>();
    EXPECT_GT(profile["total"].get<uint64_t>(), 0u);
    EXPECT_EQ(sum, profile["total"].get<uint64_t>()) << a[14];
}

TEST_F(ConsoleTest, AMoveBackEndsNoCallOfTheProfile) {
    load((std::string(NESTED_CALLS) + R"(
inner:      NOP
            NOP
            RET
)").c_str());
    history_start();
    // Going back one step from inside inner means replaying from an earlier checkpoint, which
    // enters outer and inner once more.
    const auto a = run({"profile on", "until inner", "step", "rs 1", "profile"});
    history_stop();
    ASSERT_EQ(a.size(), 5u);
    const auto profile = nlohmann::json::parse(a[4]);
    unsigned seen = 0;
    for (const auto& f : profile["functions"]) {
        if (f["symbol"] != "inner" && f["symbol"] != "outer") continue;
        ++seen;
        EXPECT_EQ(f["calls"], 2) << "entered, and entered again by the replay: " << f;
        // A shortest time exists only once a call has returned. The move back must not be taken
        // for such a return, or a time would appear here.
        EXPECT_TRUE(f["min"].is_null()) << "no call of it has ended: " << f;
    }
    // Without this count the loop would pass just as well on a report that has neither function.
    EXPECT_EQ(seen, 2u) << a[4];
}

TEST_F(ConsoleTest, ReverseCommandsWithoutAHistorySaySo) {
    // No test step starts a history here. Even goto with a valid number must fail with this
    // message, since there is no recorded position to go to.
    const auto a = run({"reverse-step", "rc", "history", "goto 1"});
    ASSERT_EQ(a.size(), 4u);
    for (const std::string& line : a) EXPECT_EQ(line.rfind("{\"ok\": false, \"error\": \"no history", 0), 0u) << line;
}
