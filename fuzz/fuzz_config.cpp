// libFuzzer target: configuration files of any content. Beyond ASan's checks, every
// setting must end inside its range, and saving then loading again must give back the
// same settings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/machine.h"
#include "debugger/breakpoints.h"
#include "debugger/disasm_view.h"
#include "debugger/format.h"
#include "debugger/memory_view.h"
#include "debugger/symbols.h"
#include "sound/sound.h"
#include "app/config.h"
#include "app/settings.h"
#include "video/screen.h"
#include "fuzz_support.h"

// A symbol count the input asks for may exceed memory: such an allocation fails (and the
// table keeps its size) instead of ending the run. Above 24 MB (libFuzzer itself needs
// 20 MB at start) a table is refused that way, so that the largest counts (up to 40 MB,
// every count that reads as negative) try the failure instead of clearing 40 MB each.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=24"; }

namespace {

struct Snapshot {
    bool flags[10];
    uint16_t speed;
    uint8_t scale, grab, mem;
    uint32_t symbols;
    WindowPlace places[WINDOW_COUNT];

    static Snapshot take() {
        Snapshot s{};
        const bool flags[10] = {bram_enabled, sound_enabled, hex_display, rf_labels, mbox_wrrom,
                                mbox_nerom, mbox_illegalinst, view_pc, use_symbols, false};
        std::memcpy(s.flags, flags, sizeof flags);
        s.speed = speed_percent;
        s.scale = window_scale;
        s.grab = pcx_grab_mode;
        s.mem = mem_type;
        s.symbols = symbol_capacity;
        std::memcpy(s.places, window_places, sizeof window_places);
        return s;
    }
    bool operator==(const Snapshot& o) const {
        for (int w = 0; w < WINDOW_COUNT; ++w) {
            const WindowPlace &a = places[w], &b = o.places[w];
            if (a.open != b.open || a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
                return false;
        }
        return std::memcmp(flags, o.flags, sizeof flags) == 0 && speed == o.speed && scale == o.scale &&
               grab == o.grab && mem == o.mem && symbols == o.symbols;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    // zentrix.ini is read from the current directory: the fuzzer's own.
    static const bool in_dir = chdir(fuzz_dir()) == 0;
    if (!in_dir) std::abort();
    if (!fuzz_write(CONFIG_FILE_NAME, data, size)) return 0;
    load_config();

    if (window_scale < 1 || window_scale > 4) std::abort();
    if (speed_percent < SPEED_MIN || speed_percent > SPEED_MAX) std::abort();
    if (pcx_grab_mode > 2 || mem_type > 3 || symbol_capacity == 0 || !SYMBOL_MEM) std::abort();

    const Snapshot loaded = Snapshot::take();
    save_config();
    load_config();
    if (!(Snapshot::take() == loaded)) std::abort();

    // The table keeps the size this input gave it: the next input's file resizes it only
    // when it asks for another count (a file without the key keeps the size, as at
    // start-up), instead of every input clearing a fresh 360 KB table.
    return 0;
}
