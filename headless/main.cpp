// zentrix-headless: the machine without a window. It runs command files and program
// images for a number of frames or up to an address and writes what the run left
// behind: state files, PCX pictures, raw video memory, trace logs and sound as WAV.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>  // dup, dup2 (MinGW-w64 has them too)

#include "app/config.h"
#include "app/console_input.h"
#include "app/input.h"
#include "core/file_io.h"
#include "core/history.h"
#include "core/loaders.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/movie.h"
#include "core/startup.h"
#include "core/state_file.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/console.h"
#include "debugger/script.h"
#include "debugger/trace.h"
#include "headless/host_headless.h"
#include "headless/line_reader.h"
#include "headless/options.h"
#include "headless/follow.h"
#include "headless/wav_file.h"
#include "sound/sound.h"
#include "video/lcd.h"
#include "video/pcx.h"
#include "video/screen.h"

namespace {

HeadlessOptions opts;
uint16_t until_pc = 0;  // --until-pc, once its symbol is looked up
uint32_t frames_done = 0;
bool stopped_in_debugger = false;
uint16_t stop_pc = 0;
std::vector<uint8_t> samples;  // the sound device's samples since the last frame end
WavFile wav;

// SIGINT and SIGTERM end the run at the next frame end, as the frame limit does, so that
// every output is written whole. A second one ends the program at once; the files the
// run was to replace are then left as they were.
volatile std::sig_atomic_t interrupted_by = 0;

extern "C" void on_signal(int number) {
    interrupted_by = number;
    std::signal(number, SIG_DFL);
}

const char* signal_name(int number) { return number == SIGINT ? "SIGINT" : "SIGTERM"; }

// Button and touch events at frame boundaries: a press is held from the start of
// frame `from` to the end of frame `to` (frames count from 0).
void apply_inputs_before_frame(uint32_t frame) {
    for (const InputEvent& e : opts.inputs) {
        if (e.from != frame) continue;
        if (e.touch) touch_point(e.column, e.row);
        else console_button(e.button, true);
    }
}

void apply_inputs_after_frame(uint32_t frame) {
    for (const InputEvent& e : opts.inputs) {
        if (e.to != frame) continue;
        if (e.touch) stylus_up();
        else console_button(e.button, false);
    }
}

// The sound so far goes to the WAV file at every frame end.
void flush_sound() {
    wav.append(samples.data(), samples.size());
    samples.clear();
}

void on_frame() {
    flush_sound();
    // A movie that no longer matches ends the run at once; one replayed to its end too.
    if (movie_mismatch().found || (!opts.replay.empty() && !movie_playing())) quit_requested = true;
    apply_inputs_after_frame(frames_done);
    ++frames_done;
    // The console's runs end at their own frame limits; a signal ends any run.
    if ((!opts.debug && frames_done >= opts.frames) || interrupted_by) quit_requested = true;
    else apply_inputs_before_frame(frames_done);
}

void on_stop() {
    if (stopped_in_debugger) return;
    stopped_in_debugger = true;
    stop_pc = pc;
}

// Only a regular file of a size the reader takes: a FIFO or a device would block the
// run or never end. why gets the reason of a refusal.
bool readable(const std::string& name, uint64_t limit, std::string* why) {
    if (check_input_file(name.c_str(), limit) == ReadResult::OK) return true;
    *why = file_error();
    return false;
}

int fail_load(const std::string& what, const std::string& name, const std::string& why) {
    std::fprintf(stderr, "zentrix-headless: cannot load %s \"%s\"%s%s\n", what.c_str(), name.c_str(),
                 why.empty() ? "" : ": ", why.c_str());
    return 2;
}

// A state file that cannot be loaded, with the name --save-state would have written for
// it when that one is there.
int fail_state(const std::string& name, const std::string& why) {
    std::vector<char> saved(name.begin(), name.end());
    saved.resize(saved.size() + 8, '\0');
    state_file_name(saved.data(), saved.size());
    std::string ignored;
    if (saved.data() != name && readable(saved.data(), NO_SIZE_LIMIT, &ignored)) {
        std::fprintf(stderr, "zentrix-headless: cannot load state file \"%s\" (state files end in .zxs: \"%s\" is there)\n",
                     name.c_str(), saved.data());
        return 2;
    }
    return fail_load("state file", name, why);
}

// A command file: what it could not load ends the run with 2, after its lines are named.
int run_command_file(const std::string& file) {
    ScriptReport report;
    run_script_file(file.c_str(), &report);
    for (const std::string& line : report.unknown_words) std::fprintf(stderr, "%s\n", line.c_str());
    for (const std::string& line : report.loads_without_address)
        std::fprintf(stderr, "zentrix-headless: warning: %s: a binary without an address loads nothing\n", line.c_str());
    for (const std::string& line : report.failed_loads) std::fprintf(stderr, "zentrix-headless: %s: not loaded\n", line.c_str());
    if (report.not_kept) std::fprintf(stderr, "zentrix-headless: %s: %zu more such lines\n", file.c_str(), report.not_kept);
    return report.failed_loads.empty() ? 0 : 2;
}

// An address option's value, or 1 (a usage error) when its symbol is not loaded.
int address_of(const AddressArg& a, bool physical, uint32_t limit, const char* option, uint32_t* value) {
    std::string error;
    if (resolve_address(a, physical, limit, option, value, &error)) return 0;
    std::fprintf(stderr, "zentrix-headless: %s\n", error.c_str());
    return 1;
}

// Loads and runs what the command line names, left to right.
int run_loads() {
    for (const LoadStep& step : opts.loads) {
        uint32_t address = 0;
        if ((step.kind == LoadStep::BINARY || step.kind == LoadStep::HEX) &&
            address_of(step.address, true, 0x1FFFFF, step.kind == LoadStep::BINARY ? "--bin" : "--hex", &address))
            return 1;
        const char* file = step.file.c_str();
        std::string why;  // stays empty when the file was read but not taken
        switch (step.kind) {
            case LoadStep::SCRIPT: {
                // As on the emulator's command line, a script's own result does not matter;
                // a command file that cannot be read, or a load in it that fails, stops the run.
                if (!readable(step.file, SCRIPT_FILE_LIMIT, &why)) return fail_load("command file", step.file, why);
                const int status = run_command_file(step.file);
                if (status) return status;
                quit_requested = false;
                break;
            }
            case LoadStep::BINARY: {
                const uint64_t room = address <= EXTERNAL_ROM_SIZE ? EXTERNAL_ROM_SIZE - address : 0;
                if (!readable(step.file, room, &why) || !load_binary_file(file, address))
                    return fail_load("binary", step.file, why);
                break;
            }
            case LoadStep::HEX:
                if (!readable(step.file, HEX_FILE_LIMIT, &why) || !load_hex_file(file, address))
                    return fail_load("HEX file", step.file, why);
                break;
            case LoadStep::STATE:
                if (!readable(step.file, NO_SIZE_LIMIT, &why) || !load_state(file))
                    return fail_state(step.file, why);
                break;
            case LoadStep::CONFIG:
                if (!readable(step.file, CONFIG_FILE_LIMIT, &why) || !load_config_file(file))
                    return fail_load("configuration", step.file, why);
                break;
        }
    }
    uint32_t address = 0;
    if (opts.until_pc_set && address_of(opts.until_pc, false, 0xFFFF, "--until-pc", &address)) return 1;
    until_pc = static_cast<uint16_t>(address);
    return 0;
}

void cannot_write(const char* what, const std::string& name) {
    std::fprintf(stderr, "zentrix-headless: cannot write %s\"%s\": %s\n", what, name.c_str(), file_error());
}

// Ends a movie being recorded; false (with a message) when it cannot be written.
bool stop_movie() {
    std::string error;
    if (movie_record_stop(&error)) return true;
    std::fprintf(stderr, "zentrix-headless: %s\n", error.c_str());
    return false;
}

// Writes every output of the run whole, then puts them in place together: when one
// cannot be written, none replaces its file (false, with a message).
bool write_outputs() {
    bool ok = true;
    StagedFile state, picture, vram;
    StagedFile trace = end_trace();
    if (trace.is_open() && !trace.finish()) {
        cannot_write("trace file ", opts.trace);
        ok = false;
    }
    std::string state_name;
    if (!opts.save_state.empty()) {
        std::vector<char> name(opts.save_state.begin(), opts.save_state.end());
        name.resize(name.size() + 8, '\0');
        if (!stage_state(name.data(), name.size(), state) || !state.finish()) {
            cannot_write("state file ", name.data());
            ok = false;
        }
        state_name = name.data();  // with the extension the state's name takes
    }
    if (!opts.pcx.empty() && !(stage_pcx(opts.pcx.c_str(), opts.scale, lcd_width, lcd_height, picture) &&
                               picture.finish())) {
        if (geometry_valid()) cannot_write("picture ", opts.pcx);
        else std::fprintf(stderr, "zentrix-headless: cannot write picture \"%s\" (%ux%u at scale %u)\n",
                          opts.pcx.c_str(), lcd_width, lcd_height, opts.scale);
        ok = false;
    }
    if (!opts.dump_vram.empty() &&
        !(vram.open(opts.dump_vram.c_str()) && vram.write(VIDEO_RAM, VIDEO_RAM_SIZE) && vram.finish())) {
        cannot_write("", opts.dump_vram);
        ok = false;
    }
    if (!opts.wav.empty()) {
        flush_sound();
        if (!wav.finish()) {
            cannot_write("", opts.wav);
            ok = false;
        }
    }
    if (!ok) return false;  // the staged files are dropped: every old file stays
    std::string failed;
    if (!commit_together({&trace, &state, &picture, &vram, &wav.staged()}, &failed)) {
        cannot_write("", failed);
        return false;
    }
    // Said once the state file is in place, not when it was only written aside.
    if (!opts.save_state.empty() && !opts.quiet) std::printf("state saved as \"%s\"\n", state_name.c_str());
    return true;
}

// The console's answers go to standard output as it was; the machine's own notes there
// (a missing file, say) are sent to standard error instead, so that the answers are all
// a script reads from it.
std::FILE* take_answer_stream() {
    std::fflush(stdout);
    std::FILE* answers = fdopen(dup(fileno(stdout)), "w");
    dup2(fileno(stderr), fileno(stdout));
    return answers ? answers : stderr;
}

// The console after the loads: commands until quit or the end of the input.
int run_console(std::FILE* answers) {
    LineReader reader;
    if (!reader.open(opts.debug_file, answers)) return fail_load("debugger command file", opts.debug_file, "");
    console_input_commands();
    ConsoleSettings settings;
    settings.json = opts.json;
    settings.frames = opts.frames;
    settings.read_line = [&](std::string* line) { return reader.read(line, CONSOLE_LINE_LIMIT); };
    settings.write = [answers](const std::string& text) {
        std::fputs(text.c_str(), answers);
        std::fflush(answers);
    };
    headless_stop_ends_run = false;
    console_start(settings);
    emulation_running = true;
    emulation_loop();
    emulation_running = false;
    console_end();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!parse_headless_options(argc, argv, &opts, &error)) {
        std::fprintf(stderr, "zentrix-headless: %s\n\n%s", error.c_str(), headless_usage());
        return 1;
    }
    if (opts.help) {
        std::fputs(headless_usage(), stdout);
        return 0;
    }
    std::FILE* answers = opts.debug ? take_answer_stream() : nullptr;
    // Quiet: the machine's own notes on standard output go nowhere; its message boxes,
    // which report errors and debugger stops, still show on standard error.
    if (opts.quiet) {
#ifdef _WIN32
        std::freopen("NUL", "w", stdout);
#else
        std::freopen("/dev/null", "w", stdout);
#endif
    }
    pixel_format = PIXEL_FORMAT_32;
    sound_startup_note = opts.verbose;  // "Please wait. Autodetecting..." of the emulator's start
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    alloc_machine_memory();
    if (quit_requested) return 2;
    machine_reset();
    const uint16_t started_speed = speed_percent;
    if (!sound_init(speed_percent)) {
        std::fprintf(stderr, "zentrix-headless: the sound generator could not start\n");
        return 2;
    }
    sound_silence(0, 16 * samples_per_frame);

    int status = run_loads();
    if (status) return status;
    // A configuration file may have chosen another speed: the sound generator starts
    // again with it, as it does when the speed is changed from the menu.
    if (speed_percent != started_speed && !sound_init(speed_percent)) {
        std::fprintf(stderr, "zentrix-headless: the sound generator could not start\n");
        return 2;
    }
    if (opts.until_pc_set) add_breakpoint(until_pc, 0x01, 0xFFFF, false);
    // The history from here on (a configuration file may have set its budget too), then
    // the movie replayed or recorded from this start.
    if (opts.history_given) history_megabytes = opts.history_megabytes;
    history_follow_settings();
    if (!opts.replay.empty()) {
        std::string why;
        if (!movie_play(opts.replay.c_str(), opts.verify, &why)) {
            std::fprintf(stderr, "zentrix-headless: cannot replay movie \"%s\": %s\n", opts.replay.c_str(), why.c_str());
            return 2;
        }
        if (!opts.frames_given) opts.frames = static_cast<uint32_t>(movie_frames());
    }
    if (!opts.record.empty()) movie_record_start(opts.record.c_str(), false);
    // The outputs that grow during the run go to temporary files until it ends; when one
    // cannot be started, the other is dropped with its temporary file.
    if (!opts.trace.empty()) {
        if (!open_trace(opts.trace.c_str())) {
            std::fprintf(stderr, "zentrix-headless: cannot create trace file \"%s\": %s\n", opts.trace.c_str(),
                         file_error());
            return 2;
        }
        trace_options = opts.trace_options;
    }
    if (!opts.wav.empty()) {
        if (!wav.open(opts.wav.c_str())) {
            std::fprintf(stderr, "zentrix-headless: cannot create \"%s\": %s\n", opts.wav.c_str(), file_error());
            end_trace().abandon();
            return 2;
        }
        headless_sound_capture = &samples;
    }
    headless_on_frame = on_frame;
    headless_on_stop = on_stop;
    if (!start_following(opts)) return 2;
    if (opts.debug) {
        apply_inputs_before_frame(0);
        status = run_console(answers);
        if (status) return status;
        // The trace open at the end (the session may have opened another) goes in place
        // with the other outputs.
        bool ok = stop_movie();
        ok = write_outputs() && ok;
        ok = write_following(opts) && ok;
        if (!ok) return 2;
        return console_failed() ? 4 : 0;
    }

    // The machine starts running, as the emulator's does once its windows are up.
    run_permission = true;
    quit_requested = opts.frames == 0 || interrupted_by;
    apply_inputs_before_frame(0);
    uint64_t instructions_before = instructions_executed;
    auto start = std::chrono::steady_clock::now();
    emulation_running = true;
    if (!quit_requested) emulation_loop();
    emulation_running = false;
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    uint64_t instructions = instructions_executed - instructions_before;

    bool outputs_ok = stop_movie();
    outputs_ok = write_outputs() && outputs_ok;
    outputs_ok = write_following(opts) && outputs_ok;

    if (opts.bench) {
        double fps = seconds > 0 ? frames_done / seconds : 0;
        double ips = seconds > 0 ? instructions / seconds : 0;
        std::printf("bench: %u frames in %.3f s: %.1f frames/s, %.0f instructions/s, %.2fx real time\n",
                    frames_done, seconds, fps, ips, fps / 60.0);
    }

    const char* reason = "frame limit reached";
    if (stopped_in_debugger) {
        if (headless_last_caption == "Debug MBOX") reason = "stopped by a debug message";
        else if (opts.until_pc_set && stop_pc == until_pc) reason = "--until-pc reached";
        else reason = "stopped at a breakpoint";
    }
    char interruption[48];
    if (!stopped_in_debugger && interrupted_by) {
        std::snprintf(interruption, sizeof interruption, "interrupted by %s", signal_name(interrupted_by));
        reason = interruption;
        // Even a quiet run says that it ended early.
        if (opts.quiet) std::fprintf(stderr, "zentrix-headless: %s after %u frames\n", reason, frames_done);
    }
    if (!opts.quiet) std::printf("ran %u frames, pc=%04Xh, %s\n", frames_done, pc, reason);

    if (!outputs_ok) return 2;
    if (movie_mismatch().found) {
        std::fprintf(stderr, "zentrix-headless: movie \"%s\" differs from this run at frame %llu: %s\n",
                     opts.replay.c_str(), static_cast<unsigned long long>(movie_mismatch().frame),
                     movie_parts_text(movie_mismatch().parts).c_str());
        return 5;
    }
    if (opts.until_pc_set && !(stopped_in_debugger && stop_pc == until_pc)) return 3;
    return 0;
}
