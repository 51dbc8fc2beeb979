// Save states. The file is a flat image of the machine: the CPU position, the register
// file, the first 1 KB of internal RAM, external RAM and, for V01, the BRAM bank and all
// of BRAM. Loading replays the registers through write_reg so that every side effect
// (MMU windows, timers, serial link, LCD geometry, DMA palette, sound) follows.
#include "core/state_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/file_io.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"
#include "core/history.h"

const char STATE_MAGIC_V00[] = "Zentrix Save V00*";
const char STATE_MAGIC_V01[] = "Zentrix Save V01*";

namespace {

constexpr std::size_t OFF_CYCLE_COUNTER = 17;
constexpr std::size_t OFF_LINE_COUNT = 19;
constexpr std::size_t OFF_PC = 21;
constexpr std::size_t OFF_REG_FILE = 23;
constexpr std::size_t OFF_INTERNAL_RAM = OFF_REG_FILE + REG_FILE_SIZE;                 // 151
constexpr std::size_t OFF_EXTERNAL_RAM = OFF_INTERNAL_RAM + STATE_INTERNAL_RAM_BYTES;  // 1175
constexpr std::size_t OFF_BRAM_BANK = OFF_EXTERNAL_RAM + EXTERNAL_RAM_SIZE;            // 9367
constexpr std::size_t OFF_BRAM = OFF_BRAM_BANK + 1;                                    // 9368
static_assert(OFF_BRAM_BANK == STATE_V00_SIZE, "V00 ends where the BRAM part begins");
static_assert(OFF_BRAM + BRAM_SIZE == STATE_V01_SIZE, "V01 ends with BRAM");

constexpr std::size_t BRAM_BANK_REGISTER = 9;  // the bank register's byte in BRAM_OTHER
constexpr std::size_t NAME_LIMIT = 197;         // longer names get no extension

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool regions_present() {
    return reg_file && INTERNAL_RAM && EXTERNAL_RAM && BRAM && BRAM_OTHER;
}

}  // namespace

// Any extension is replaced by ".zxs": the last full stop counts only when no path
// separator follows it.
bool state_file_name(char* name, std::size_t capacity) {
    const char* end = static_cast<const char*>(std::memchr(name, '\0', capacity));
    if (!end) return false;  // not a terminated name
    const std::size_t length = static_cast<std::size_t>(end - name);
    std::size_t cut = length;
    if (length > 0) {
        std::size_t j = length - 1;
        while (j > 0 && name[j] != '.' && name[j] != '\\' && name[j] != '/') --j;
        if (name[j] == '.') cut = j;
    }
    name[cut] = '\0';
    if (cut < NAME_LIMIT && cut + 5 <= capacity) std::memcpy(name + cut, ".zxs", 5);
    return true;
}

bool stage_state(char* name, std::size_t capacity, StagedFile& file) {
    if (!name || capacity == 0 || !regions_present()) return false;
    if (!state_file_name(name, capacity)) return false;

    const bool with_bram = bram_enabled;
    std::vector<uint8_t> image(with_bram ? STATE_V01_SIZE : STATE_V00_SIZE);
    std::memcpy(image.data(), with_bram ? STATE_MAGIC_V01 : STATE_MAGIC_V00, STATE_MAGIC_SIZE);
    put16(&image[OFF_CYCLE_COUNTER], cycle_counter);
    put16(&image[OFF_LINE_COUNT], line_count);
    put16(&image[OFF_PC], pc);
    std::memcpy(&image[OFF_REG_FILE], reg_file, REG_FILE_SIZE);
    std::memcpy(&image[OFF_INTERNAL_RAM], INTERNAL_RAM, STATE_INTERNAL_RAM_BYTES);
    std::memcpy(&image[OFF_EXTERNAL_RAM], EXTERNAL_RAM, EXTERNAL_RAM_SIZE);
    if (with_bram) {
        image[OFF_BRAM_BANK] = bram_bank;
        std::memcpy(&image[OFF_BRAM], BRAM, BRAM_SIZE);
    }
    return file.open(name) && file.write(image.data(), image.size());
}

bool save_state(char* name, std::size_t capacity) {
    // A full disk is a failed save, and the state that was there stays.
    StagedFile file;
    return stage_state(name, capacity, file) && file.close();
}

bool load_state(const char* name) {
    if (!name || !regions_present()) return false;
    // Only a regular file: a FIFO or a device would keep the load waiting. Only the
    // first STATE_V01_SIZE bytes are ever read.
    std::FILE* f = open_input_file(name);
    if (!f) return false;
    // Read the whole state before touching the machine: a foreign or truncated file
    // changes nothing. Bytes past the version's size are ignored. The V00 part first;
    // the BRAM part is read only behind the V01 magic.
    std::vector<uint8_t> image(STATE_V00_SIZE);
    std::size_t got = std::fread(image.data(), 1, image.size(), f);
    bool v01 = false;
    if (got < STATE_MAGIC_SIZE) got = 0;  // no magic at all
    else if (std::memcmp(image.data(), STATE_MAGIC_V00, STATE_MAGIC_SIZE) == 0) v01 = false;
    else if (std::memcmp(image.data(), STATE_MAGIC_V01, STATE_MAGIC_SIZE) == 0) v01 = true;
    else got = 0;  // a foreign file
    if (v01 && got == STATE_V00_SIZE) {
        image.resize(STATE_V01_SIZE);
        got += std::fread(image.data() + STATE_V00_SIZE, 1, STATE_V01_SIZE - STATE_V00_SIZE, f);
    }
    std::fclose(f);
    if (got < (v01 ? STATE_V01_SIZE : STATE_V00_SIZE)) return false;

    history_machine_changed();
    // A V01 state brings its own BRAM: the replayed MMU writes must not remap into the
    // BRAM that is about to be replaced.
    if (v01) bram_enabled = false;
    const uint64_t before = machine_time(cycle_counter);
    cycle_counter = get16(&image[OFF_CYCLE_COUNTER]);
    line_count = get16(&image[OFF_LINE_COUNT]);
    pc = get16(&image[OFF_PC]);

    // The whole register file first, so that the read-only UART registers keep the saved
    // bytes; then 10h-7Fh through write_reg for their side effects. LCH and LCV see the
    // geometry they replace, so the main window follows a changed one.
    const uint8_t old_lch = reg_file[LCH];
    const uint8_t old_lcv = reg_file[LCV];
    const uint8_t* saved = &image[OFF_REG_FILE];
    std::memcpy(reg_file, saved, REG_FILE_SIZE);
    for (unsigned r = 0x10; r < REG_FILE_SIZE; ++r) {
        if (r == LCH) reg_file[r] = old_lch;
        if (r == LCV) reg_file[r] = old_lcv;
        write_reg(static_cast<uint8_t>(r), saved[r]);
    }

    std::memcpy(INTERNAL_RAM, &image[OFF_INTERNAL_RAM], STATE_INTERNAL_RAM_BYTES);
    std::memcpy(EXTERNAL_RAM, &image[OFF_EXTERNAL_RAM], EXTERNAL_RAM_SIZE);

    if (v01) {
        const uint8_t bank = image[OFF_BRAM_BANK];
        bram_bank = bank & 0x0F;  // the bank register uses its low 4 bits
        BRAM_OTHER[BRAM_BANK_REGISTER] = bank;
        std::memcpy(BRAM, &image[OFF_BRAM], BRAM_SIZE);
        bram_enabled = true;
        // Windows on banks FEh and FFh show BRAM again, as they did when the state was saved.
        remap_bram();
    }
    if (watch_active) {
        stack_moved = false;
        watch_restart(before, machine_time(cycle_counter));
    }
    return true;
}
