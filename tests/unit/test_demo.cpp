// The open demo as the build makes it (build/demo): its command file loads the image at
// its physical address with the symbols, every label has its address in the symbol
// file, its disassembly assembles back to the same image, and it echoes serial bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "asm/assembler.h"
#include "core/interrupts.h"
#include "core/loaders.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/serial.h"
#include "cpu/cpu.h"
#include "debugger/disasm.h"
#include "debugger/script.h"
#include "debugger/symbols.h"
#include "history_check.h"
#include "machine_fixture.h"
#include "temp_dir.h"

namespace {

const std::string demo_dir = ZENTRIX_DEMO_DIR;
const std::string demo_source = ZENTRIX_DEMO_SOURCE;

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo assembled again through the library, as the build's zentrix-asm did it.
const AsmResult& demo_assembled() {
    static const AsmResult result = [] {
        AsmResult r;
        assemble(demo_source + "/demo.asm", r, asm_read_file, {demo_dir});
        return r;
    }();
    return result;
}

int64_t symbol(const std::string& name) {
    for (const AsmSymbol& s : demo_assembled().symbols)
        if (s.name == name) return s.value;
    ADD_FAILURE() << "no symbol " << name;
    return 0;
}

class DemoTest : public MachineTest {
protected:
    TempCurrentDirectory dir_{"zentrix_demo_"};

    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(demo_assembled().errors.empty()) << demo_assembled().errors[0];
        use_symbols = true;
        ASSERT_TRUE(run_script_file((demo_dir + "/demo.cmc").c_str()));
    }
};

TEST_F(DemoTest, TheCommandFileLoadsTheImageAtItsPhysicalAddress) {
    const std::string image = file_bytes(demo_dir + "/demo.bin");
    const AsmResult& r = demo_assembled();
    EXPECT_EQ(r.start, 0x1000u);
    ASSERT_EQ(image.size(), r.image.size());
    EXPECT_TRUE(std::equal(r.image.begin(), r.image.end(), image.begin(), [](uint8_t a, char b) {
        return a == static_cast<uint8_t>(b);
    }));
    EXPECT_EQ(std::memcmp(EXTERNAL_ROM + 0x1000, image.data(), image.size()), 0);
    // The HEX file holds the same bytes at the same places.
    std::memset(EXTERNAL_ROM, 0, 0x20000);
    ASSERT_TRUE(load_hex_file((demo_dir + "/demo.hex").c_str(), 0));
    EXPECT_EQ(std::memcmp(EXTERNAL_ROM + 0x1000, image.data(), image.size()), 0);
    EXPECT_EQ(EXTERNAL_ROM[0x0FFF], 0);
    EXPECT_EQ(EXTERNAL_ROM[0x1000 + image.size()], 0);
    // The reset vector area: the program starts at 1020h, the LCDC vector (100Eh) points
    // at its handler.
    EXPECT_EQ(symbol("start"), 0x1020);
    EXPECT_EQ((EXTERNAL_ROM[0x100E] << 8) | EXTERNAL_ROM[0x100F], symbol("lcdc_isr"));
}

TEST_F(DemoTest, TheSymbolFileGivesEveryLabelItsAddress) {
    // Labels that share an address: the first one in the file is the one found.
    std::map<uint32_t, std::string> first;
    unsigned labels = 0;
    for (const AsmSymbol& s : demo_assembled().symbols) {
        if (!s.label) continue;
        ++labels;
        const uint32_t logical = static_cast<uint32_t>(s.value);
        const uint32_t key = logical >= 0x1000 && logical <= 0x9FFF ? static_cast<uint32_t>(s.physical) : logical;
        first.emplace(key, s.name.substr(0, 16));
    }
    EXPECT_GT(labels, 60u);
    for (const auto& [key, name] : first) {
        char found[SYMBOL_NAME_SIZE];
        ASSERT_TRUE(find_symbol(key, found)) << name;
        EXPECT_EQ(found, name) << std::hex << key;
    }
    char found[SYMBOL_NAME_SIZE];
    ASSERT_TRUE(find_symbol(0xC000, found));  // banked data: by its physical address
    EXPECT_STREQ(found, "tables");
    ASSERT_TRUE(find_symbol(0x4000, found));
    EXPECT_STREQ(found, "title");
}

// The code from start to code_end disassembled (numbers, no symbols: with symbols an R
// operand's name reads like a direct address) assembles back to the same image.
TEST_F(DemoTest, ItsDisassemblyAssemblesBackToTheSameImage) {
    use_symbols = false;
    const AsmResult& demo = demo_assembled();
    const uint16_t start = static_cast<uint16_t>(symbol("start"));
    const uint16_t end = static_cast<uint16_t>(symbol("code_end"));
    std::string source = " ORG 1000h\n";
    for (uint16_t a = 0x1000; a < start; ++a) source += " DB " + std::to_string(EXTERNAL_ROM[a]) + "\n";
    unsigned instructions = 0;
    for (uint16_t a = start; a < end;) {
        disasm_line line;
        uint8_t length;
        disassemble(a, line, length);
        ASSERT_EQ(std::string(line.text).find("ILLEGAL"), std::string::npos) << line.address;
        source += std::string(" ") + line.text + "\n";
        a = static_cast<uint16_t>(a + length);
        ++instructions;
    }
    // The tables and pictures after the code, as they are.
    const std::string rest(demo.image.begin() + (end - 0x1000), demo.image.end());
    std::ofstream("rest.bin", std::ios::binary) << rest;
    source += " INCBIN \"rest.bin\"\n";
    std::ofstream("again.asm") << source;
    AsmResult again;
    ASSERT_TRUE(assemble("again.asm", again)) << again.errors[0];
    EXPECT_GT(instructions, 300u);
    EXPECT_EQ(again.start, demo.start);
    std::size_t differ = 0;
    while (differ < again.image.size() && differ < demo.image.size() && again.image[differ] == demo.image[differ])
        ++differ;
    EXPECT_TRUE(again.image == demo.image) << "first difference at physical " << std::hex << 0x1000 + differ;
}

TEST_F(DemoTest, SerialBytesAreEchoedAndKept) {
    link_port = 1;  // the fake host's COM1
    // Run the start-up until the main loop halts for its first interrupt.
    for (int i = 0; i < 100000 && halt_state == 0; ++i) cpu_step();
    ASSERT_EQ(halt_state, 1);
    ASSERT_TRUE(link_open);
    for (char c : std::string("Hi!")) {
        fake.serial_in.push_back(static_cast<uint8_t>(c));
        serial_poll();          // the byte arrives: UARTS bit 0 and the UART request
        service_interrupts();   // the demo's UART handler runs ...
        for (int i = 0; i < 1000 && halt_state == 0; ++i) cpu_step();  // ... back to the main loop's HALT
        ASSERT_EQ(halt_state, 1);
    }
    EXPECT_EQ(std::string(fake.serial_out.begin(), fake.serial_out.end()), "Hi!");
    const uint8_t* rx = INTERNAL_RAM + symbol("rx_buf");
    EXPECT_EQ(std::string(rx + 13, rx + 16), "Hi!");
    EXPECT_EQ(rx[0], ' ');
}

}  // namespace

// The history on the demo: going back anywhere gives the machine of the run, forward again
// the same frames, picture and sound (its tune plays, its ball moves, its keys answer).
TEST_F(DemoTest, GoingBackAndForwardAgainIsExact) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        check_going_back(
            [] {
                ASSERT_TRUE(run_script_file((demo_dir + "/demo.cmc").c_str()));
                sound_init(SPEED_DEFAULT);
                sound_shutdown();
            },
            seed, 400 * 41700);
    }
}

// The serial link's bytes are inputs of the history: going back and forward again, the
// demo receives and echoes them as it did, and the host's port is left alone meanwhile.
TEST_F(DemoTest, TheSerialLinkIsReplayedFromTheHistoryWithoutThePort) {
    link_port = 1;  // the fake host's COM1
    sound_init(SPEED_DEFAULT);
    sound_shutdown();
    history_start();
    int pumps = 0;
    const std::string sent = "Time";
    fake.on_pump = [&] {
        if (++pumps % 3000 == 0 && pumps / 3000 <= static_cast<int>(sent.size()))
            fake.serial_in.push_back(static_cast<uint8_t>(sent[pumps / 3000 - 1]));
    };
    run_to_step(200 * 41700);
    fake.on_pump = nullptr;
    ASSERT_TRUE(link_open);
    const std::vector<uint8_t> end = snapshot();
    const std::vector<uint8_t> out = fake.serial_out;
    EXPECT_EQ(std::string(out.begin(), out.end()), sent);
    const uint8_t* rx = INTERNAL_RAM + symbol("rx_buf");
    EXPECT_EQ(std::string(rx + 12, rx + 16), sent);

    ASSERT_TRUE(history_seek(41700));  // before the first byte
    EXPECT_EQ(std::string(rx + 12, rx + 16), "    ");
    const int opens = fake.count("serial_open"), reads = fake.count("serial_read");
    run_to_step(200 * 41700);
    EXPECT_EQ(snapshot(), end);
    EXPECT_EQ(fake.serial_out, out);  // nothing sent again
    EXPECT_EQ(fake.count("serial_open"), opens);
    EXPECT_EQ(fake.count("serial_read"), reads);
    history_stop();
}

// Back before the demo opened its link and on from there as a new recording: the host's
// port, open for the run that went, is closed; forward again to the end, it is open.
TEST_F(DemoTest, TheHostPortFollowsTheLinkWhenTheReplayEnds) {
    link_port = 1;
    sound_init(SPEED_DEFAULT);
    sound_shutdown();
    history_start();
    run_to_step(20 * 41700);
    ASSERT_TRUE(link_open);
    ASSERT_TRUE(fake.serial_is_open);
    ASSERT_TRUE(history_seek(10));  // before the UARTC write
    EXPECT_FALSE(link_open);
    EXPECT_TRUE(fake.serial_is_open);  // left alone while in the past
    run_to_step(20 * 41700 + 1);       // forward to the end and live again
    EXPECT_TRUE(link_open);
    EXPECT_TRUE(fake.serial_is_open);
    ASSERT_TRUE(history_seek(10));
    console_button(Button::A, true);   // a new recording from here
    EXPECT_FALSE(link_open);
    EXPECT_FALSE(fake.serial_is_open);
    history_stop();
}
