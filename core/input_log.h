// The inputs of a run: buttons and stylus (the port state they leave), and what the serial
// link's host port answered. Each is stamped with the step it came at and the place in
// that step's housekeeping, so that a replay (the history going forward again, a movie)
// applies it at exactly the same point of the same run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Where between two steps an input arrives. Position S is the point after the
// housekeeping of step S and before the step: the debugger stops there.
enum InputSite : uint8_t {
    SITE_STEP = 0,   // at the position (a debugger stop, before the run starts)
    SITE_LINE = 1,   // the message pump at the start of a housekeeping point
    SITE_FRAME = 2,  // the frame end (its picture, its audio wait)
};
extern uint8_t input_site;  // kept by the emulation loop

enum InputKind : uint8_t {
    INPUT_PORTS = 0,  // key_matrix and port_input_latch after a button or stylus event
    INPUT_POLL = 1,   // a serial poll that was not idle
    INPUT_LINK = 2,   // what opening the serial link gave
    INPUT_CHANGE = 3, // the machine was changed from outside here (value: the history's mark)
    INPUT_KIND_COUNT
};
// Bits of a poll's answer.
enum : uint8_t { POLL_STATUS_OK = 1, POLL_OUT_EMPTY = 2, POLL_IN_WAITING = 4, POLL_READ_OK = 8 };

struct InputRecord {
    uint64_t steps;
    uint8_t site;
    uint8_t kind;
    uint8_t touch;   // ports: the stylus raised its interrupt request
    uint8_t value;   // poll: the answer's bits; link: 1 when it opened
    uint8_t byte;    // poll: the byte read
    uint8_t latch[4];
    uint16_t keys[15];
};

// Every input since the log began, in order; while replaying, the ones from replay_next on
// are still to come.
extern std::vector<InputRecord> input_records;
// Set while the log's inputs drive the machine in place of the host's.
extern bool input_replay;
// Inputs are kept (by the history).
extern bool input_recording;
// A movie being recorded gets every input too, the replayed ones included.
extern std::vector<InputRecord>* input_movie_sink;

void input_log_clear();
// A front end applied a button or stylus event: the ports are kept (touch: the stylus
// asked for its interrupt). While replaying, a live input ends the replay first (the
// history cuts its future).
void input_ports_changed(bool touch);
// Applies the log's inputs due at the current step and this site.
void replay_inputs(uint8_t site);
// From the records on: the log replays from the first input after `steps` (at the
// position `steps`, before its own stop inputs), ending at end_steps, where the machine
// goes live again.
void replay_from(uint64_t steps, uint64_t end_steps);
// Where the replay gives the machine back (0 while live).
uint64_t replay_end_steps();
// Drops the records before `steps` (the history let go of that time).
void input_log_drop_before(uint64_t steps);
// At position `steps` the machine is what the changes made there left: the records up
// to the last change there are applied.
void replay_position_changes();
// The replay ends here; the inputs after the current position are dropped.
void stop_replay_here();
// A plain run must not pass this step while replaying (an input at a position is due).
uint64_t replay_step_bound();
// The plain run's cycle limit while replaying: as low as it must be to stop at the next
// position input.
uint16_t replay_run_limit(uint16_t limit);

// The serial link's host answers through the log: recorded while live, replayed in place
// of the port while replaying. poll_serial returns the answer bits and the byte.
uint8_t logged_serial_poll(uint8_t (*poll_host)(uint8_t* byte), uint8_t* byte);
bool logged_link_open(bool (*open_host)(int port), int port);

// Called when a live input or a change cuts the future of the replay.
extern void (*input_cut_hook)();
// Called when a replay reaches a change (its record's steps and value).
extern void (*input_change_hook)(uint64_t steps, uint8_t value);
// Records a change from outside at the current position.
void input_note_change(uint8_t value);

// Writes the record as 50 bytes (movies) / reads it back.
constexpr std::size_t INPUT_RECORD_BYTES = 50;
void put_input_record(const InputRecord& r, uint8_t* out);
InputRecord get_input_record(const uint8_t* in);
