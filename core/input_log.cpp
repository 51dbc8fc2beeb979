// The inputs of a run and their replay. Stamps are the step count (cpu_steps) and the site
// within that step's housekeeping; a replayed run reaches the same stamps in the same
// order, so each input is applied where it was.
#include "core/input_log.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "core/registers.h"
#include "core/serial.h"
#include "cpu/cpu.h"

uint8_t input_site = SITE_STEP;
std::vector<InputRecord> input_records;
bool input_replay;
bool input_recording;
std::vector<InputRecord>* input_movie_sink;
void (*input_cut_hook)();
void (*input_change_hook)(uint64_t, uint8_t);

namespace {

std::size_t replay_next;   // the next record to apply
uint64_t replay_end;       // where the replay gives the machine back to the host

constexpr uint8_t TOUCH_REQUEST = 0x04;  // IR1 bit 2

bool due(const InputRecord& r, uint8_t site) { return r.steps == cpu_steps() && r.site == site; }

// The next record of a kind at the current step, while replaying (serial answers come
// inside a housekeeping point or an instruction, in the order they were asked).
const InputRecord* next_of_kind(uint8_t kind) {
    const uint64_t now = cpu_steps();
    for (std::size_t i = replay_next; i < input_records.size() && input_records[i].steps <= now; ++i) {
        const InputRecord& r = input_records[i];
        if (r.steps == now && r.kind == kind) {
            // Taken: moved out of the way so that it is applied once.
            if (i == replay_next) ++replay_next;
            if (input_movie_sink) input_movie_sink->push_back(r);
            return &r;
        }
    }
    return nullptr;
}

void go_live() {
    const bool was_replaying = input_replay;
    input_replay = false;
    replay_next = input_records.size();
    if (was_replaying) serial_follow_replay();
}

void record(const InputRecord& r) {
    if (input_recording) input_records.push_back(r);
    if (input_movie_sink) input_movie_sink->push_back(r);
}

InputRecord stamped(uint8_t kind) {
    InputRecord r{};
    r.steps = cpu_steps();
    r.site = input_site;
    r.kind = kind;
    return r;
}

}  // namespace

void input_log_clear() {
    input_records.clear();
    replay_next = 0;
    replay_end = 0;
    input_replay = false;
}

void input_ports_changed(bool touch) {
    if (input_replay) {
        stop_replay_here();
        if (input_cut_hook) input_cut_hook();
    }
    InputRecord r = stamped(INPUT_PORTS);
    r.touch = touch;
    std::memcpy(r.latch, port_input_latch, sizeof r.latch);
    std::memcpy(r.keys, key_matrix, sizeof r.keys);
    record(r);
}

namespace {
// Applies the records due at this site, up to (not including) record `limit`.
void apply_due(uint8_t site, std::size_t limit) {
    while (replay_next < limit) {
        const InputRecord& r = input_records[replay_next];
        if (r.steps < cpu_steps() || (r.steps == cpu_steps() && r.site < site)) {
            ++replay_next;  // passed (a serial answer taken out of order, or a site of another kind)
            continue;
        }
        if (!due(r, site)) break;
        // The serial link's answers are taken by the poll and the opening that asked for
        // them, later in this housekeeping point or in the instruction.
        if (r.kind == INPUT_POLL || r.kind == INPUT_LINK) break;
        ++replay_next;
        if (input_movie_sink && r.kind != INPUT_CHANGE) input_movie_sink->push_back(r);
        if (r.kind == INPUT_PORTS) {
            std::memcpy(port_input_latch, r.latch, sizeof r.latch);
            std::memcpy(key_matrix, r.keys, sizeof r.keys);
            if (r.touch && (reg_file[P3C] & 0x80)) reg_file[IR1] |= TOUCH_REQUEST;
        } else if (r.kind == INPUT_CHANGE && input_change_hook) {
            input_change_hook(r.steps, r.value);
        }
    }
}
}  // namespace

void replay_inputs(uint8_t site) {
    if (!input_replay) return;
    apply_due(site, input_records.size());
    if (site == SITE_STEP && cpu_steps() >= replay_end) go_live();
}

namespace {
// The index just past the last change at the current position among the next records,
// or replay_next when there is none.
std::size_t past_position_changes() {
    std::size_t past = replay_next;
    for (std::size_t i = replay_next; i < input_records.size() && input_records[i].steps == cpu_steps(); ++i)
        if (input_records[i].site == SITE_STEP && input_records[i].kind == INPUT_CHANGE) past = i + 1;
    return past;
}
}  // namespace

void replay_position_changes() {
    if (input_replay) apply_due(SITE_STEP, past_position_changes());
}

void replay_from(uint64_t steps, uint64_t end_steps) {
    replay_next = 0;
    while (replay_next < input_records.size()) {
        const InputRecord& r = input_records[replay_next];
        if (r.steps > steps || (r.steps == steps && r.site == SITE_STEP)) break;
        ++replay_next;
    }
    replay_end = end_steps;
    input_replay = steps < end_steps;
    // A checkpoint at a change holds what the change made.
    replay_next = past_position_changes();
    if (!input_replay) go_live();
}

uint64_t replay_end_steps() { return input_replay ? replay_end : 0; }

void input_log_drop_before(uint64_t steps) {
    std::size_t n = 0;
    while (n < input_records.size() && input_records[n].steps < steps) ++n;
    if (n == 0) return;
    input_records.erase(input_records.begin(), input_records.begin() + static_cast<std::ptrdiff_t>(n));
    replay_next = replay_next > n ? replay_next - n : 0;
}

void stop_replay_here() {
    // What was applied is the past; everything from the next record on is the future.
    if (input_replay) input_records.resize(replay_next);
    go_live();
}

uint64_t replay_step_bound() {
    if (!input_replay) return UINT64_MAX;
    // The next record at a position, looked for once per record passed.
    static std::size_t looked_from = SIZE_MAX, found = 0;
    if (looked_from != replay_next || found > input_records.size()) {
        looked_from = replay_next;
        found = replay_next;
        while (found < input_records.size() && input_records[found].site != SITE_STEP) ++found;
    }
    if (found < input_records.size()) return std::min(input_records[found].steps, replay_end);
    return replay_end;
}

void input_note_change(uint8_t value) {
    InputRecord r = stamped(INPUT_CHANGE);
    r.site = SITE_STEP;
    r.value = value;
    record(r);
}

uint16_t replay_run_limit(uint16_t limit) {
    const uint64_t bound = replay_step_bound();
    const uint64_t now = cpu_steps();
    if (bound <= now) return 0;
    // Every instruction charges at least one cycle, so a run up to cycle_counter + n
    // executes at most n of them.
    const uint64_t most = static_cast<uint64_t>(cycle_counter) + (bound - now);
    return most < limit ? static_cast<uint16_t>(most) : limit;
}

uint8_t logged_serial_poll(uint8_t (*poll_host)(uint8_t* byte), uint8_t* byte) {
    *byte = 0;
    if (input_replay) {
        const InputRecord* r = next_of_kind(INPUT_POLL);
        if (!r) return POLL_STATUS_OK | POLL_OUT_EMPTY;  // an idle poll leaves no record
        *byte = r->byte;
        return r->value;
    }
    const uint8_t answer = poll_host(byte);
    if (answer != (POLL_STATUS_OK | POLL_OUT_EMPTY)) {
        InputRecord r = stamped(INPUT_POLL);
        r.value = answer;
        r.byte = *byte;
        record(r);
    }
    return answer;
}

bool logged_link_open(bool (*open_host)(int port), int port) {
    if (input_replay) {
        const InputRecord* r = next_of_kind(INPUT_LINK);
        return r && r->value;
    }
    const bool open = open_host(port);
    InputRecord r = stamped(INPUT_LINK);
    r.value = open;
    record(r);
    return open;
}

void put_input_record(const InputRecord& r, uint8_t* out) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(r.steps >> (8 * i));
    out[8] = r.site;
    out[9] = r.kind;
    out[10] = r.touch;
    out[11] = r.value;
    out[12] = r.byte;
    std::memcpy(out + 13, r.latch, 4);
    for (int k = 0; k < 15; ++k) {
        out[17 + 2 * k] = static_cast<uint8_t>(r.keys[k]);
        out[18 + 2 * k] = static_cast<uint8_t>(r.keys[k] >> 8);
    }
    out[47] = out[48] = out[49] = 0;
}

InputRecord get_input_record(const uint8_t* in) {
    InputRecord r{};
    for (int i = 0; i < 8; ++i) r.steps |= static_cast<uint64_t>(in[i]) << (8 * i);
    r.site = in[8];
    r.kind = in[9];
    r.touch = in[10];
    r.value = in[11];
    r.byte = in[12];
    std::memcpy(r.latch, in + 13, 4);
    for (int k = 0; k < 15; ++k) r.keys[k] = static_cast<uint16_t>(in[17 + 2 * k] | (in[18 + 2 * k] << 8));
    return r;
}
