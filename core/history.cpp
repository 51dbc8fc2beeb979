// The history: checkpoints (differences from key snapshots, compressed), segments (a whole
// snapshot, the ROM space and BRAM included, wherever the machine was changed from
// outside), the input log, and the memory budget that thins and then drops the oldest.
#include "core/history.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "core/codec.h"
#include "core/debug_hooks.h"
#include "core/input_log.h"
#include "core/machine.h"
#include "core/movie.h"
#include "core/host.h"
#include "core/snapshot.h"
#include "cpu/cpu.h"
#include "sound/sound.h"

uint32_t history_megabytes = HISTORY_DEFAULT_MEGABYTES;
bool history_switch = true;

namespace {

struct Block {
    std::vector<uint8_t> packed;
    uint32_t size = 0;
};

void pack(const std::vector<uint8_t>& raw, Block& b) {
    b.size = static_cast<uint32_t>(raw.size());
    b.packed.clear();
    codec_compress(raw.data(), raw.size(), b.packed);
    b.packed.shrink_to_fit();
}

bool unpack(const Block& b, std::vector<uint8_t>& raw) {
    raw.resize(b.size);
    return codec_decompress(b.packed.data(), b.packed.size(), raw.data(), b.size);
}

// A stretch of the history with no change from outside: its start as a whole snapshot.
struct Segment {
    uint64_t id;
    uint64_t steps;
    Block whole;
};
struct Key {
    uint64_t id;
    uint64_t segment;
    Block state;
};
struct Checkpoint {
    uint64_t steps;
    uint64_t frame;
    uint64_t key;
    bool is_key;  // the key snapshot itself
    Block delta;  // otherwise: the snapshot XOR the key's, compressed
};

std::deque<Segment> segments;
std::deque<Key> keys;
std::deque<Checkpoint> checkpoints;
std::deque<uint64_t> frame_ends;  // the position after every frame end the history holds
uint64_t next_segment_id = 1, next_key_id = 1;
uint64_t reach;            // the furthest position the history has seen
uint64_t loaded_segment;   // the segment whose ROM space and BRAM the machine holds
uint32_t since_key;        // checkpoints since the last key
uint64_t cached_key;       // the key whose snapshot is in cached_raw
std::vector<uint8_t> cached_raw, scratch, unpacked;

std::size_t block_bytes(const Block& b) { return b.packed.size() + sizeof(Block); }

// The blocks' bytes, kept as they are added; counted again after anything is let go.
std::size_t held_bytes;
bool held_recount;

std::size_t bytes_held() {
    if (held_recount) {
        held_recount = false;
        held_bytes = 0;
        for (const Segment& s : segments) held_bytes += block_bytes(s.whole) + sizeof s;
        for (const Key& k : keys) held_bytes += block_bytes(k.state) + sizeof k;
        for (const Checkpoint& c : checkpoints) held_bytes += block_bytes(c.delta) + sizeof c;
    }
    return held_bytes + cached_raw.capacity() + input_records.size() * sizeof(InputRecord) +
           frame_ends.size() * sizeof(uint64_t);
}

const Key* find_key(uint64_t id) {
    if (keys.empty() || id < keys.front().id || id - keys.front().id >= keys.size()) return nullptr;
    return &keys[static_cast<std::size_t>(id - keys.front().id)];
}

const Segment* find_segment(uint64_t id) {
    for (const Segment& s : segments)
        if (s.id == id) return &s;
    return nullptr;
}

bool load_key(uint64_t id) {
    if (cached_key == id) return true;
    const Key* k = find_key(id);
    if (!k || !unpack(k->state, cached_raw)) return false;
    cached_key = id;
    return true;
}

// a ^= b over a's length (b shorter: its missing bytes count as zeros), 8 bytes at a time.
void xor_into(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    uint8_t* p = a.data();
    const uint8_t* q = b.data();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        x ^= y;
        std::memcpy(p + i, &x, 8);
    }
    for (; i < n; ++i) p[i] ^= q[i];
}

void make_key() {
    Key k{next_key_id++, segments.back().id, {}};
    pack(scratch, k.state);
    held_bytes += block_bytes(k.state) + sizeof k + sizeof(Checkpoint);
    keys.push_back(std::move(k));
    cached_raw = scratch;
    cached_key = keys.back().id;
    checkpoints.push_back({cpu_steps(), frame_count, cached_key, true, {}});
    since_key = 0;
    if (watch_active) watch_checkpoint(cpu_steps());
}

void add_checkpoint() {
    const bool key_due = keys.empty() || since_key + 1 >= HISTORY_KEY_CHECKPOINTS ||
                         keys.back().segment != segments.back().id || !load_key(keys.back().id);
    if (key_due) {
        take_snapshot(scratch, SNAPSHOT_RUNNING);
        return make_key();
    }
    take_snapshot_difference(scratch, cached_raw);
    Checkpoint c{cpu_steps(), frame_count, cached_key, false, {}};
    pack(scratch, c.delta);
    held_bytes += block_bytes(c.delta) + sizeof c;
    checkpoints.push_back(std::move(c));
    ++since_key;
    if (watch_active) watch_checkpoint(cpu_steps());
}

void drop_oldest_group() {
    held_recount = true;
    const uint64_t key = checkpoints.front().key;
    while (!checkpoints.empty() && checkpoints.front().key == key) checkpoints.pop_front();
    if (!keys.empty() && keys.front().id == key) keys.pop_front();
    if (cached_key == key) cached_key = 0;
    const uint64_t segment = keys.empty() ? 0 : keys.front().segment;
    while (!segments.empty() && segments.front().id != segment) segments.pop_front();
    if (!checkpoints.empty()) input_log_drop_before(checkpoints.front().steps);
    while (!frame_ends.empty() && !checkpoints.empty() && frame_ends.front() < checkpoints.front().steps)
        frame_ends.pop_front();
}

// A key group is thinned down to this many checkpoints (its key included), so that a step
// anywhere stays a short replay away; below that the oldest groups go whole.
constexpr std::size_t THINNED_GROUP = 8;

// Thins the oldest key group of the older half that has more than THINNED_GROUP
// checkpoints (every second one after its key goes); with none left to thin, drops the
// oldest group.
void thin_once() {
    const std::size_t half = checkpoints.size() / 2;
    std::size_t i = 0;
    while (i < half) {
        std::size_t end = i + 1;
        while (end < checkpoints.size() && !checkpoints[end].is_key) ++end;
        if (end - i > THINNED_GROUP) {
            bool drop = false;
            auto from = checkpoints.begin() + static_cast<std::ptrdiff_t>(i + 1);
            auto to = checkpoints.begin() + static_cast<std::ptrdiff_t>(end);
            auto kept = std::remove_if(from, to, [&](const Checkpoint&) { return drop = !drop; });
            checkpoints.erase(kept, to);
            held_recount = true;
            return;
        }
        i = end;
    }
    drop_oldest_group();
}

void keep_budget() {
    // A margin for the frame ends the frames before the next checkpoint add.
    const std::size_t budget = (static_cast<std::size_t>(history_megabytes) << 20) - 4096;
    while (checkpoints.size() > 1 && bytes_held() > budget) thin_once();
}

void start_segment() {
    take_snapshot(scratch, SNAPSHOT_WHOLE);
    Segment s{next_segment_id++, cpu_steps(), {}};
    pack(scratch, s.whole);
    scratch = {};  // the ROM space's size is not kept for the running snapshots
    held_bytes += block_bytes(s.whole) + sizeof s;
    segments.push_back(std::move(s));
    loaded_segment = segments.back().id;
    take_snapshot(scratch, SNAPSHOT_RUNNING);
    make_key();
}

// Everything after the machine's position goes.
void cut_here() {
    held_recount = true;
    const uint64_t now = cpu_steps();
    while (!checkpoints.empty() && checkpoints.back().steps > now) checkpoints.pop_back();
    while (!keys.empty() && (checkpoints.empty() || keys.back().id > checkpoints.back().key)) keys.pop_back();
    while (!segments.empty() && segments.back().steps > now) segments.pop_back();
    while (!frame_ends.empty() && frame_ends.back() > now) frame_ends.pop_back();
    if (keys.empty() || find_key(cached_key) == nullptr) cached_key = 0;
    since_key = HISTORY_KEY_CHECKPOINTS;  // the next checkpoint is a key
    reach = now;
    if (checkpoints.empty()) {
        segments.clear();
        keys.clear();
        start_segment();
    }
}

// A replay reached a change from outside: the machine becomes what the change made it.
void replay_change(uint64_t steps, uint8_t) {
    for (auto s = segments.rbegin(); s != segments.rend(); ++s) {
        if (s->steps != steps) continue;
        const uint64_t before = machine_time(cycle_counter);
        if (unpack(s->whole, unpacked) && restore_snapshot(unpacked.data(), unpacked.size())) {
            loaded_segment = s->id;
            // As when the change was made: the old stack means nothing.
            if (watch_active) watch_restart(before, machine_time(cycle_counter));
        }
        return;
    }
}

void live_input_cut() {
    if (history_active) cut_here();
}

// A run of the history's: silent, no trace.
struct SilentRun {
    bool silent = machine_silent;
    std::FILE* trace = trace_file;
    SilentRun() {
        machine_silent = true;
        trace_file = nullptr;
    }
    ~SilentRun() {
        machine_silent = silent;
        trace_file = trace;
        update_step_hooks();
    }
};
// ... and without the debugger's stops.
struct NoStops {
    uint16_t count = breakpoint_count;
    bool stop = break_flag, wrrom = mbox_wrrom, illegal = mbox_illegalinst;
    NoStops() {
        breakpoint_count = 0;
        break_flag = mbox_wrrom = mbox_illegalinst = false;
    }
    ~NoStops() {
        breakpoint_count = count;
        break_flag = stop;
        mbox_wrrom = wrrom;
        mbox_illegalinst = illegal;
    }
};

uint64_t history_end() { return std::max(reach, cpu_steps()); }

// The latest checkpoint at or before steps.
std::size_t checkpoint_at_or_before(uint64_t steps) {
    auto it = std::upper_bound(checkpoints.begin(), checkpoints.end(), steps,
                               [](uint64_t s, const Checkpoint& c) { return s < c.steps; });
    return static_cast<std::size_t>(it - checkpoints.begin()) - 1;
}

}  // namespace

void history_start() {
    history_stop();
    input_log_clear();
    input_recording = true;
    input_cut_hook = live_input_cut;
    input_change_hook = replay_change;
    history_active = true;
    frame_positions_wanted = true;
    reach = cpu_steps();
    start_segment();
}

void history_stop() {
    history_active = false;
    segments.clear();
    keys.clear();
    checkpoints.clear();
    frame_ends.clear();
    held_bytes = 0;
    held_recount = false;
    cached_key = 0;
    cached_raw = {};
    scratch = {};
    unpacked = {};
    history_change_pending = false;
    input_recording = movie_recording();
    if (!input_recording && !input_replay) input_log_clear();
    frame_positions_wanted = movie_recording() || movie_playing();
}

void history_follow_settings() {
    const bool wanted = history_switch && history_megabytes > 0;
    if (wanted && !history_active) history_start();
    if (!wanted && history_active) history_stop();
}

HistoryInfo history_info() {
    HistoryInfo info{};
    info.active = history_active;
    if (!history_active || checkpoints.empty()) return info;
    info.first = checkpoints.front().steps;
    info.last = history_end();
    info.frames = frame_count - checkpoints.front().frame;
    if (history_in_past()) {
        // frame_count is the machine's (in the past): the frames up to the end are counted from the checkpoints.
        info.frames = checkpoints.back().frame - checkpoints.front().frame;
    }
    info.bytes = bytes_held();
    info.checkpoints = checkpoints.size();
    return info;
}

bool history_in_past() { return history_active && cpu_steps() < reach; }

void history_settle() {
    if (!history_change_pending) return;
    history_change_pending = false;
    if (!history_active) return;
    movie_machine_changed();
    if (history_in_past() || input_replay) {
        stop_replay_here();
        cut_here();
    }
    const uint64_t now = cpu_steps();
    // Several changes at one position make one: the last segment, still empty, is replaced.
    if (!segments.empty() && segments.back().steps == now && checkpoints.back().steps == now &&
        checkpoints.back().is_key && checkpoints.size() > 1) {
        checkpoints.pop_back();
        keys.pop_back();
        segments.pop_back();
        held_recount = true;
        cached_key = 0;
        if (!input_records.empty() && input_records.back().kind == INPUT_CHANGE && input_records.back().steps == now)
            input_records.pop_back();
    }
    start_segment();
    input_note_change(0);
    reach = now;
    keep_budget();
}

std::size_t history_checkpoint_count() { return history_active ? checkpoints.size() : 0; }
uint64_t history_checkpoint_steps(std::size_t i) { return checkpoints[i].steps; }

bool history_restore_checkpoint(std::size_t i) {
    if (!history_active || i >= checkpoints.size()) return false;
    history_settle();
    const uint64_t before = machine_time(cycle_counter);
    reach = history_end();
    const uint64_t end = std::max(reach, replay_end_steps());
    const Checkpoint& c = checkpoints[i];
    const Key* k = find_key(c.key);
    const Segment* s = k ? find_segment(k->segment) : nullptr;
    if (!s) return false;
    if (loaded_segment != s->id) {
        if (!unpack(s->whole, unpacked) || !restore_snapshot(unpacked.data(), unpacked.size())) return false;
        loaded_segment = s->id;
    }
    if (!load_key(c.key)) return false;
    bool ok;
    if (c.is_key) {
        ok = restore_snapshot(cached_raw.data(), cached_raw.size());
    } else {
        ok = unpack(c.delta, unpacked);
        if (ok) {
            xor_into(unpacked, cached_raw);
            ok = restore_snapshot(unpacked.data(), unpacked.size());
        }
    }
    if (ok) {
        if (watch_active) watch_rewound(c.steps, before, machine_time(cycle_counter));
        replay_from(c.steps, end);
    }
    return ok;
}

uint64_t history_run(uint64_t target, RunObserver* observer) {
    SilentRun silent;
    return run_to_step(target, observer);
}

bool history_seek(uint64_t target) {
    if (!history_active || checkpoints.empty()) return false;
    history_settle();
    const uint64_t end = history_end();
    if (target < checkpoints.front().steps || target > end) return false;
    reach = end;
    const uint64_t now = cpu_steps();
    const std::size_t i = checkpoint_at_or_before(target);
    // Forward inside the same stretch needs no checkpoint.
    const bool run_on = now <= target && now >= checkpoints[i].steps;
    if (!run_on && !history_restore_checkpoint(i)) return false;
    NoStops no_stops;
    history_run(target, nullptr);
    return cpu_steps() == target;
}

void history_frame_position() {
    if (!history_active) return;
    if (history_change_pending) history_settle();
    const uint64_t now = cpu_steps();
    if (!checkpoints.empty() && now <= checkpoints.back().steps) return;  // replaying the past
    if (now > reach) reach = now;
    if (frame_ends.empty() || frame_ends.back() < now) frame_ends.push_back(now);
    if (checkpoints.empty() || frame_count - checkpoints.back().frame >= HISTORY_CHECKPOINT_FRAMES) {
        add_checkpoint();
        keep_budget();
    }
}

void history_cut() {
    if (!history_active) return;
    history_settle();
    stop_replay_here();
    cut_here();
}

bool history_back_one_frame() {
    if (!history_active || frame_ends.empty()) return false;
    const uint64_t now = cpu_steps();
    auto it = std::lower_bound(frame_ends.begin(), frame_ends.end(), now);
    if (it == frame_ends.begin()) return false;
    return history_seek(*(it - 1));
}

void hold_rewind(bool held) {
    rewind_held = held;
    if (held) position_attention = true;
}

void rewind_while_held() {
    // Each frame back is shown, and the device's pace is kept with silence, so that the
    // picture runs backwards at the speed it was made.
    while (rewind_held && !quit_requested && history_back_one_frame()) {
        host_update_screen();
        if (sound_device_open()) {
            wait_for_slot();
            sound_silence(write_slot * samples_per_frame, samples_per_frame);
        } else if (host_pump_messages()) {
            quit_requested = true;
        }
    }
    rewind_held = false;
    // Released: the machine plays on from here, a new recording.
    history_cut();
}

void frame_position() {
    history_frame_position();
    movie_frame_position();
}
