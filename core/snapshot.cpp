// The whole-machine snapshot: each unit's own part, in the order of the parts that
// machine_hashes names, then the ROM space for a whole snapshot.
#include "core/snapshot.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "core/interrupts.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/serial.h"
#include "cpu/cpu.h"
#include "sound/sound.h"
#include "video/dma.h"
#include "video/lcd.h"

const char* const snapshot_part_names[PART_COUNT] = {
    "CPU (pc, cycle and step counts, halt)", "register file", "internal RAM", "external RAM",
    "video RAM", "BRAM and the ROM-write sink", "timers, loop, mapping, ports, LCD, DMA, sound, serial",
};

namespace {

constexpr uint32_t SNAPSHOT_MAGIC = 0x5A58534E;  // "NSXZ": a snapshot of this layout

// Walks the parts; `ends` (when given) receives where each part ends.
void machine_parts(StateArchive& a, SnapshotExtent extent, std::size_t* ends, const std::vector<uint8_t>* out) {
    auto mark = [&](SnapshotPart p) {
        if (ends && out) ends[p] = out->size();
    };
    uint32_t magic = SNAPSHOT_MAGIC;
    a.field(magic);
    if (a.loading() && magic != SNAPSHOT_MAGIC) return;
    uint8_t whole = extent == SNAPSHOT_WHOLE;
    a.field(whole);
    cpu_state(a);
    mark(PART_CPU);
    ram_state(a, RAM_REGISTERS);
    mark(PART_REGISTERS);
    ram_state(a, RAM_INTERNAL);
    mark(PART_INTERNAL_RAM);
    ram_state(a, RAM_EXTERNAL);
    mark(PART_EXTERNAL_RAM);
    ram_state(a, RAM_VIDEO);
    mark(PART_VIDEO_RAM);
    ram_state(a, RAM_DUMMY);
    // BRAM changes only while it is mapped; the history keeps it whole at its key snapshots.
    uint8_t with_bram = whole || bram_enabled;
    a.field(with_bram);
    if (with_bram) bram_state(a);
    mark(PART_BANKED_RAM);
    mapping_state(a);
    loop_state(a);
    timer_state(a);
    input_port_state(a);
    serial_state(a);
    lcd_state(a);
    dma_state(a);
    sound_state(a);
    mark(PART_DEVICES);
    if (whole) rom_state(a);
}

}  // namespace

void take_snapshot(std::vector<uint8_t>& out, SnapshotExtent extent) {
    out.clear();
    StateArchive a = StateArchive::saving(out);
    machine_parts(a, extent, nullptr, nullptr);
}

void take_snapshot_difference(std::vector<uint8_t>& out, const std::vector<uint8_t>& reference) {
    StateArchive a = StateArchive::differing(out, reference);
    machine_parts(a, SNAPSHOT_RUNNING, nullptr, nullptr);
    out.resize(a.written());
}

bool restore_snapshot(const uint8_t* data, std::size_t size) {
    if (!data || size < 5 || !machine_memory_ready()) return false;
    uint32_t magic;
    std::memcpy(&magic, data, sizeof magic);
    if (magic != SNAPSHOT_MAGIC) return false;
    const SnapshotExtent extent = data[4] ? SNAPSHOT_WHOLE : SNAPSHOT_RUNNING;
    StateArchive a = StateArchive::loading(data, size);
    machine_parts(a, extent, nullptr, nullptr);
    // The hooks follow the restored halt state and BRAM switch.
    update_step_hooks();
    return a.ok() && a.left() == 0;
}

MachineHashes machine_hashes() {
    static std::vector<uint8_t> image;
    image.clear();
    std::size_t ends[PART_COUNT] = {};
    StateArchive a = StateArchive::saving(image);
    machine_parts(a, SNAPSHOT_RUNNING, ends, &image);
    MachineHashes h;
    std::size_t begin = 5;  // after the magic and the extent
    for (int p = 0; p < PART_COUNT; ++p) {
        h.part[p] = static_cast<uint32_t>(XXH3_64bits(image.data() + begin, ends[p] - begin));
        begin = ends[p];
    }
    return h;
}

uint64_t hash_bytes(const void* data, std::size_t size, uint64_t seed) {
    return XXH3_64bits_withSeed(data, size, seed);
}
