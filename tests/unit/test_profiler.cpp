// The call stack and the profiler on small programs with known cycles per function:
// nested calls, recursion, an interrupt in the middle of a call, a RET used as a jump, a
// stack pointer reset and a POPW that drops a frame; each program runs in the loop's
// logged run, in the watched handlers (BRAM on) and in full steps (a breakpoint defined),
// which must count alike. The sum rule, the folded stacks read back, the console's
// answers and the code/data log's flags.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "asm/assembler.h"
#include "core/loop.h"
#include "cpu/cpu.h"
#include "debugger/call_stack.h"
#include "debugger/code_data_log.h"
#include "debugger/listing.h"
#include "debugger/profiler.h"
#include "debugger/symbols.h"
#include "machine_fixture.h"
#include "temp_dir.h"

namespace {

// Assembles source (placed at physical 1000h and up) into the ROM space and loads its
// labels as symbols; the program starts at 1020h after a reset.
void load_program(const std::string& source) {
    AsmResult r;
    const AsmReader reader = [&](const std::string&, std::string& contents) {
        contents = source;
        return true;
    };
    ASSERT_TRUE(assemble("test.asm", r, reader)) << (r.errors.empty() ? "" : r.errors[0]);
    for (std::size_t i = 0; i < r.image.size(); ++i) EXTERNAL_ROM[r.start + i] = r.image[i];
    clear_symbols();
    for (const AsmSymbol& s : r.symbols) {
        if (!s.label) continue;
        const uint32_t key = s.physical >= 0 && s.value >= 0x1000 && s.value < 0xA000 ? uint32_t(s.physical)
                                                                                      : uint32_t(s.value);
        SymbolRecord record{static_cast<uint16_t>(key & 0x1FFF), static_cast<uint8_t>(key >> 13), {}};
        std::snprintf(record.name, sizeof record.name, "%s", s.name.c_str());
        ASSERT_TRUE(insert_symbol(record));
    }
    machine_reset();
}

// How the instructions run: the loop's logged run; the watched handlers of opcode_table
// (BRAM on is a memory hook); full steps (a breakpoint that never hits is a step hook).
enum class Path { LOGGED, WATCHED, FULL_STEPS };
const Path PATHS[] = {Path::LOGGED, Path::WATCHED, Path::FULL_STEPS};
const char* path_name(Path p) { return p == Path::LOGGED ? "logged run" : p == Path::WATCHED ? "watched handlers" : "full steps"; }

// Runs the machine in the loop for `lines` display lines along path.
void run_lines(Path path, unsigned lines) {
    if (path == Path::WATCHED) bram_enabled = true;
    if (path == Path::FULL_STEPS) add_breakpoint(0xFFF0, BP_EXEC, BP_ANY_VALUE, false);
    unsigned pumps = 0;
    fake.on_pump = [&] {
        fake.calls.clear();
        if (++pumps >= lines) quit_requested = true;
    };
    emulation_loop();
    fake.on_pump = nullptr;
    quit_requested = false;
}

class ProfilerTest : public MachineTest {
protected:
    void TearDown() override {
        profile_stop();
        profile_reset();
        set_code_data_log(false);
        clear_code_data_log();
        follow_program(FOLLOW_CALL_STACK, false);
    }
    // The report's rows by name.
    std::map<std::string, ProfileRow> rows() {
        std::map<std::string, ProfileRow> by_name;
        for (const ProfileRow& r : profile_report().rows) by_name[r.name] = r;
        return by_name;
    }
};

// The rows a case expects: name, calls, exclusive, inclusive, min, max (min and max -1
// where no call ended).
struct Expected {
    const char* name;
    uint64_t calls, exclusive, inclusive;
    int64_t min, max;
};

struct ProgramCase {
    const char* what;
    const char* source;
    std::vector<Expected> rows;
};

// Every program starts at 1020h with an 8-bit stack below 00h and ends with DI; STOP, so
// that the rest of the run is [halt]. Cycles: MOV R,#n 6, MOV r,#n 4, NOP 2, CALL 10,
// RET 8, DBNZ 10 taken / 6 not, MOVW rr,#nnnn 6, PUSHW 9, POPW 13, JMP 6, IRET 10, DI 2,
// STOP 2.
const std::string HEAD = R"(
        ORG 101Eh
        DW nmi
        ORG 1020h
start:  MOV SPL,#00h
)";
const std::string TAIL = R"(
        DI
        STOP
nmi:    NOP
        IRET
)";

const ProgramCase CASES[] = {
    {"nested calls",
     R"(
        MOV r7,#3
.loop:  CALL outer
        DBNZ r7,.loop
        DI
        STOP
outer:  NOP
        CALL inner
        RET
inner:  NOP
        RET
)",
     // [top]: 6 + 4 + 3 x 10 (CALL) + 2 x 10 + 6 (DBNZ) + 2 + 2
     {{"[top]", 0, 70, 70 + 90, -1, -1}, {"outer", 3, 60, 90, 30, 30}, {"inner", 3, 30, 30, 10, 10}}},
    {"recursion",
     R"(
        MOV r0,#3
        CALL rec
        DI
        STOP
rec:    DBNZ r0,.deeper
        RET
.deeper: CALL rec
        RET
)",
     // the calls last 14 (DBNZ 6 + RET 8), 42 and 70; inclusive counts the outermost once
     {{"[top]", 0, 24, 94, -1, -1}, {"rec", 3, 70, 70, 14, 70}}},
    {"an interrupt in the middle of a call",
     R"(
        CALL work
        DI
        STOP
work:   NOP
        DB 59h          ; illegal: the NMI is entered here, at no cost
        NOP
        RET
)",
     {{"[top]", 0, 20, 32, -1, -1},
      {"work", 1, 12, 12, 12, 12},
      {"[INT NMI/ILLEGAL]", 1, 0, 12, 12, 12},
      {"nmi", 1, 12, 12, 12, 12}}},
    {"a RET used as a jump",
     R"(
        CALL f
        DI
        STOP
f:      MOVW rr0,#g
        PUSHW rr0
        RET             ; to g: no frame's return address, the call goes on
g:      NOP
        RET
)",
     {{"[top]", 0, 20, 53, -1, -1}, {"f", 1, 33, 33, 33, 33}}},
    {"a stack pointer reset",
     R"(
        CALL f
f2:     DI
        STOP
f:      NOP
        MOV SPL,#00h    ; the frame of f is gone once this has run
        JMP T,f2
)",
     {{"[top]", 0, 6 + 10 + 6 + 2 + 2, 6 + 10 + 6 + 2 + 2 + 8, -1, -1}, {"f", 1, 8, 8, 8, 8}}},
    {"a POPW that drops the return address",
     R"(
        CALL f
back:   DI
        STOP
f:      NOP
        POPW rr0        ; the frame of f is popped
        JMP T,back
)",
     {{"[top]", 0, 6 + 10 + 6 + 2 + 2, 6 + 10 + 6 + 2 + 2 + 15, -1, -1}, {"f", 1, 15, 15, 15, 15}}},
};

TEST_F(ProfilerTest, ExactCyclesPerFunctionOnEveryPath) {
    for (const ProgramCase& c : CASES) {
        for (Path path : PATHS) {
            SCOPED_TRACE(std::string(c.what) + ", " + path_name(path));
            machine_fixture_reset();
            load_program(HEAD + c.source + TAIL);
            const uint64_t start = machine_time(cycle_counter);
            profile_start();
            run_lines(path, 20);
            const uint64_t ran = machine_time(cycle_counter) - start;
            const ProfileReport report = profile_report();
            EXPECT_EQ(report.total, ran);
            uint64_t sum = 0, others = 0;
            std::map<std::string, ProfileRow> by_name;
            for (const ProfileRow& r : report.rows) {
                sum += r.exclusive;
                by_name[r.name] = r;
            }
            EXPECT_EQ(sum, ran) << "the exclusive cycles add up to the cycles run";
            for (const Expected& e : c.rows) {
                ASSERT_TRUE(by_name.count(e.name)) << e.name;
                const ProfileRow& r = by_name[e.name];
                EXPECT_EQ(r.calls, e.calls) << e.name;
                EXPECT_EQ(r.exclusive, e.exclusive) << e.name;
                EXPECT_EQ(r.inclusive, e.inclusive) << e.name;
                EXPECT_EQ(r.has_calls_ended, e.min >= 0) << e.name;
                if (e.min >= 0) {
                    EXPECT_EQ(r.min, uint64_t(e.min)) << e.name;
                    EXPECT_EQ(r.max, uint64_t(e.max)) << e.name;
                }
                others += r.exclusive;
            }
            ASSERT_TRUE(by_name.count("[halt]"));
            EXPECT_EQ(by_name["[halt]"].exclusive, ran - others) << "the rest of the run is the STOP";
            EXPECT_EQ(by_name["[halt]"].calls, 1u);
            EXPECT_TRUE(call_frames().empty()) << "every frame closed";
            profile_stop();
            profile_reset();
            breakpoint_count = 0;
        }
    }
}

// LCDC handlers under their own root while the main loop halts; a call inside the
// handler is a child of the handler, not of what the interrupt stopped.
TEST_F(ProfilerTest, InterruptHandlersUnderTheirRootAndHaltsApart) {
    load_program(R"(
        ORG 100Eh
        DW frame
        ORG 1020h
start:  MOV SPL,#00h
        MOV IE0,#01h
        EI
.wait:  HALT
        BR .wait
frame:  CALL tick
        IRET
tick:   NOP
        RET
)");
    profile_start();
    const uint64_t start = machine_time(cycle_counter);
    run_lines(Path::LOGGED, 262 * 3 + 10);
    const uint64_t ran = machine_time(cycle_counter) - start;
    std::map<std::string, ProfileRow> r = rows();
    ASSERT_TRUE(r.count("[INT LCDC]") && r.count("frame") && r.count("tick") && r.count("[halt]"));
    EXPECT_EQ(r["[INT LCDC]"].calls, 3u);
    EXPECT_EQ(r["frame"].calls, 3u);
    EXPECT_EQ(r["frame"].min, 10u + 10 + 8 + 2);  // CALL, IRET, and tick's NOP and RET
    EXPECT_EQ(r["frame"].exclusive, 3u * 20);
    EXPECT_EQ(r["tick"].exclusive, 3u * 10);
    EXPECT_EQ(r["[INT LCDC]"].inclusive, 3u * 30);
    EXPECT_EQ(r["[halt]"].calls, 4u) << "the halt before each frame and the one now";
    uint64_t sum = 0;
    for (auto& [name, row] : r) sum += row.exclusive;
    EXPECT_EQ(sum, ran);
    // The folded stacks read back: every line "path cycles", summing to the total.
    std::istringstream folded(profile_folded());
    std::string line;
    std::map<std::string, uint64_t> stacks;
    uint64_t folded_sum = 0;
    while (std::getline(folded, line)) {
        const std::size_t blank = line.rfind(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        const uint64_t cycles = std::stoull(line.substr(blank + 1));
        stacks[line.substr(0, blank)] += cycles;
        folded_sum += cycles;
    }
    EXPECT_EQ(folded_sum, ran);
    EXPECT_EQ(stacks["[INT LCDC];frame;tick"], 3u * 10);
    EXPECT_EQ(stacks["[INT LCDC];frame"], 3u * 20);
    EXPECT_EQ(stacks["[halt]"], r["[halt]"].exclusive);
}

TEST_F(ProfilerTest, TheCallStackInnermostFirstAndTheConsoleAnswers) {
    load_program(R"(
        ORG 1020h
start:  MOV SPL,#00h
        CALL outer
        DI
        STOP
outer:  CALS inner
        RET
        ORG 1200h
inner:  BR inner
)");
    follow_program(FOLLOW_CALL_STACK, true);
    run_lines(Path::LOGGED, 3);
    ASSERT_EQ(call_frames().size(), 2u);
    const nlohmann::json bt = nlohmann::json::parse(backtrace_json());
    ASSERT_EQ(bt["frames"].size(), 2u);
    EXPECT_EQ(bt["frames"][0]["function"], 0x1200);
    EXPECT_EQ(bt["frames"][0]["symbol"], "inner");
    EXPECT_EQ(bt["frames"][0]["call_site"], 0x1028);  // the CALS after MOV, CALL, DI and STOP
    EXPECT_EQ(bt["frames"][0]["sp"], 0xFC);
    EXPECT_TRUE(bt["frames"][0]["interrupt"].is_null());
    EXPECT_EQ(bt["frames"][1]["symbol"], "outer");
    EXPECT_EQ(bt["frames"][1]["call_site"], 0x1023);
    EXPECT_EQ(bt["frames"][1]["sp"], 0xFE);
    EXPECT_NE(backtrace_text().find("inner"), std::string::npos);

    const ConsoleAnswer on = profile_answer("on");
    EXPECT_TRUE(on.ok);
    run_lines(Path::LOGGED, 2);
    const ConsoleAnswer report = profile_answer("");
    const nlohmann::json j = nlohmann::json::parse(report.json);
    ASSERT_FALSE(j["functions"].empty());
    EXPECT_EQ(j["functions"][0]["symbol"], "[top]");
    bool inner_seen = false;
    for (const auto& f : j["functions"]) {
        for (const char* field : {"address", "symbol", "calls", "exclusive", "inclusive", "min", "max"})
            EXPECT_TRUE(f.contains(field)) << field;
        if (f["symbol"] == "inner") {
            inner_seen = true;
            EXPECT_EQ(f["address"], 0x1200);
            EXPECT_EQ(f["calls"], 0) << "entered before profiling began";
            EXPECT_TRUE(f["min"].is_null());
            EXPECT_EQ(f["exclusive"], j["total"]) << "all the profiled time is spent in inner";
        }
    }
    EXPECT_TRUE(inner_seen);
    EXPECT_NE(report.text.find("inner"), std::string::npos);
    EXPECT_FALSE(profile_answer("sideways").ok);
    EXPECT_TRUE(profile_answer("off").ok);
    EXPECT_FALSE(profiling());
}

TEST_F(ProfilerTest, ReportFilesTextCsvAndFolded) {
    TempCurrentDirectory dir("profile_");
    load_program(HEAD + CASES[0].source + TAIL);
    profile_start();
    run_lines(Path::LOGGED, 5);
    ASSERT_TRUE(write_profile("p.txt"));
    ASSERT_TRUE(write_profile("p.CSV"));
    ASSERT_TRUE(write_profile_folded("p.folded"));
    auto read = [](const char* name) {
        std::string s;
        std::FILE* f = std::fopen(name, "rb");
        char buf[4096];
        for (std::size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
        if (f) std::fclose(f);
        return s;
    };
    EXPECT_EQ(read("p.txt").rfind("Profile of ", 0), 0u);
    const std::string csv = read("p.CSV");
    EXPECT_EQ(csv.rfind("function,address,physical,calls,exclusive,inclusive,min,max\n", 0), 0u);
    EXPECT_NE(csv.find("outer,102Ch,00102Ch,3,60,90,30,30\n"), std::string::npos) << csv;
    EXPECT_NE(read("p.folded").find("[top];outer;inner 30\n"), std::string::npos);
    EXPECT_FALSE(write_profile("no/such/dir/p.txt"));
}

// ---- The code/data log ----

TEST_F(ProfilerTest, CodeDataLogFlagsCodeOperandsDataWritesAndDmaSources) {
    load_program(R"(
        ORG 1020h
start:  MOV SPL,#00h
        MOVW rr2,#table
        MOV r1,@rr2         ; reads table[0]
        MOVW rr4,#0E010h
        MOV @rr4,r1         ; writes external RAM E010h
        MOV DMC,#82h        ; ROM -> VRAM, 1 x 1 pixel from bank DMBR = 2
        MOV DMBR,#2
        HALT
        DI
        STOP
table:  DB 12h, 34h
)");
    set_code_data_log(true);
    run_lines(Path::LOGGED, 3);
    const uint8_t* log = code_data_log();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log[0x1020], LOG_OPCODE);   // MOV SPL,#00h
    EXPECT_EQ(log[0x1021], LOG_OPERAND);
    EXPECT_EQ(log[0x1022], LOG_OPERAND);
    EXPECT_EQ(log[0x1023], LOG_OPCODE);   // MOVW rr2,#table
    uint32_t table = 0x1020;
    while (table < 0x1040 && !(log[table] == LOG_READ)) ++table;
    ASSERT_LT(table, 0x1040u) << "a byte read as data";
    EXPECT_EQ(EXTERNAL_ROM[table], 0x12);
    EXPECT_EQ(log[table + 1], 0) << "the second byte of the table is never read";
    EXPECT_EQ(log[LOG_EXTERNAL_RAM + 0x10], LOG_WRITE);
    EXPECT_EQ(log[LOG_INTERNAL_RAM + 0xFF], 0) << "nothing was pushed";
    EXPECT_EQ(log[LOG_INTERNAL_RAM + 1] & (LOG_READ | LOG_WRITE), LOG_READ | LOG_WRITE) << "r1";
    EXPECT_EQ(log[LOG_ROM + 2 * 16384], LOG_DMA) << "the blitter's source byte in bank 2";
    EXPECT_EQ(log[LOG_ROM + 2 * 16384 + 1], 0);
    EXPECT_EQ(log[LOG_VIDEO_RAM] & LOG_WRITE, LOG_WRITE) << "the blitter's destination";

    // Data only: a DB row in the listing; code stays code.
    disasm_data_as_db = true;
    const std::string listing = disassembly_text(table - 2, table + 1, true);
    EXPECT_NE(listing.find("DB 12h"), std::string::npos) << listing;
    EXPECT_NE(disassembly_text(0x1020, 0x1023, true).find("MOV"), std::string::npos);
    disasm_data_as_db = false;

    // The file: the regions in order, merged by OR; coverage per symbol range.
    TempCurrentDirectory dir("cdl_");
    ASSERT_TRUE(save_code_data_log("one.cdl"));
    clear_code_data_log();
    EXPECT_EQ(code_data_log()[0x1020], 0);
    ASSERT_TRUE(merge_code_data_log("one.cdl"));
    ASSERT_TRUE(merge_code_data_log("one.cdl"));
    EXPECT_EQ(code_data_log()[0x1020], LOG_OPCODE);
    std::FILE* f = std::fopen("short.cdl", "wb");
    std::fputs("x", f);
    std::fclose(f);
    EXPECT_FALSE(merge_code_data_log("short.cdl"));
    const nlohmann::json coverage = nlohmann::json::parse(coverage_answer().json);
    bool start_seen = false;
    for (const auto& r : coverage["ranges"]) {
        if (r["symbol"] != "start") continue;
        start_seen = true;
        EXPECT_EQ(r["address"], 0x1020);
        EXPECT_EQ(r["size"], table - 0x1020);
        EXPECT_EQ(r["executed"], table - 0x1020 - 2) << "all but DI and STOP after the endless HALT";
    }
    EXPECT_TRUE(start_seen);
}

// Where a CPU access is logged: one program per case, run in the logged run and in the
// watched handlers (BRAM on is their memory hook); the log byte that must hold the flag.
TEST_F(ProfilerTest, EachAccessIsLoggedAtItsPhysicalByte) {
    struct Case {
        const char* what;
        const char* code;
        std::size_t offset;  // in the log's file order
        uint8_t flag;
        bool needs_bram;
    };
    const Case cases[] = {
        {"a read through a banked window", "MOV MMU2,#05h\n MOVW rr2,#4010h\n MOV r1,@rr2", 5 * 0x2000 + 0x10, LOG_READ, false},
        {"a write into external RAM", "MOVW rr2,#0F123h\n MOV @rr2,r1", LOG_EXTERNAL_RAM + 0x1123, LOG_WRITE, false},
        {"a write into ROM changes no byte and marks none", "MOVW rr2,#4010h\n MOV @rr2,r1", 0x10, 0, false},
        {"a CALL's push in the 8-bit stack", "MOV SPL,#80h\n CALL sub\n BR $\nsub: BR $", LOG_INTERNAL_RAM + 0x7E, LOG_WRITE, false},
        {"the short space", "MOV 90h,#5", LOG_INTERNAL_RAM + 0x90, LOG_WRITE, false},
        {"the bank-FEh window of BRAM at its physical address",
         "MOV MMU1,#0FEh\n MOVW rr2,#2100h\n MOV r1,@rr2", 0x1FC100, LOG_READ, true},
        {"the bank-FFh window in BRAM's own region",
         "MOV MMU1,#0FFh\n MOVW rr2,#2100h\n MOV @rr2,r1", LOG_BRAM + 0x100, LOG_WRITE, true},
    };
    for (const Case& c : cases) {
        for (Path path : {Path::LOGGED, Path::WATCHED}) {
            if (c.needs_bram && path == Path::LOGGED) continue;  // BRAM on is a memory hook itself
            SCOPED_TRACE(std::string(c.what) + ", " + path_name(path));
            machine_fixture_reset();
            load_program(std::string("        ORG 1020h\nstart: ") + c.code + "\n BR $\n");
            clear_code_data_log();
            set_code_data_log(true);
            if (path == Path::WATCHED) {
                bram_enabled = true;
                remap_bram();
            }
            run_lines(Path::LOGGED, 2);
            const uint8_t got = code_data_log()[c.offset];
            if (c.flag) EXPECT_EQ(got & c.flag, c.flag) << std::hex << c.offset;
            else EXPECT_EQ(got, 0) << std::hex << c.offset;
            set_code_data_log(false);
        }
    }
}

TEST_F(ProfilerTest, NothingFollowedWhileOff) {
    load_program(HEAD + CASES[0].source + TAIL);
    EXPECT_FALSE(watch_active);
    run_lines(Path::LOGGED, 3);
    EXPECT_TRUE(call_frames().empty());
    for (uint32_t a = 0x1020; a < 0x1040; ++a)
        EXPECT_TRUE(!code_data_log() || code_data_log()[a] == 0) << a;
    EXPECT_TRUE(profile_report().rows.empty());
}

}  // namespace
