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

#include "app/config.h"
#include "app/input.h"
#include "core/file_io.h"
#include "core/loaders.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/startup.h"
#include "core/state_file.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/script.h"
#include "debugger/trace.h"
#include "headless/host_headless.h"
#include "headless/options.h"
#include "headless/wav_file.h"
#include "sound/sound.h"
#include "video/lcd.h"
#include "video/pcx.h"
#include "video/screen.h"

namespace {

HeadlessOptions opts;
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
    apply_inputs_after_frame(frames_done);
    ++frames_done;
    if (frames_done >= opts.frames || interrupted_by) quit_requested = true;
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

// Loads and runs what the command line names, left to right.
int run_loads() {
    for (const LoadStep& step : opts.loads) {
        const char* file = step.file.c_str();
        std::string why;  // stays empty when the file was read but not taken
        switch (step.kind) {
            case LoadStep::SCRIPT:
                // As on the emulator's command line, a script's own result does not matter;
                // only a command file that cannot be read stops the run.
                if (!readable(step.file, SCRIPT_FILE_LIMIT, &why)) return fail_load("command file", step.file, why);
                run_script_file(file);
                quit_requested = false;
                break;
            case LoadStep::BINARY: {
                const uint64_t room = step.address <= EXTERNAL_ROM_SIZE ? EXTERNAL_ROM_SIZE - step.address : 0;
                if (!readable(step.file, room, &why) || !load_binary_file(file, step.address))
                    return fail_load("binary", step.file, why);
                break;
            }
            case LoadStep::HEX:
                if (!readable(step.file, HEX_FILE_LIMIT, &why) || !load_hex_file(file, step.address))
                    return fail_load("HEX file", step.file, why);
                break;
            case LoadStep::STATE:
                if (!readable(step.file, NO_SIZE_LIMIT, &why) || !load_state(file))
                    return fail_load("state file", step.file, why);
                break;
            case LoadStep::CONFIG:
                if (!readable(step.file, CONFIG_FILE_LIMIT, &why) || !load_config_file(file))
                    return fail_load("configuration", step.file, why);
                break;
        }
    }
    return 0;
}

void cannot_write(const char* what, const std::string& name) {
    std::fprintf(stderr, "zentrix-headless: cannot write %s\"%s\": %s\n", what, name.c_str(), file_error());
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
    if (!opts.save_state.empty()) {
        std::vector<char> name(opts.save_state.begin(), opts.save_state.end());
        name.resize(name.size() + 8, '\0');
        if (!stage_state(name.data(), name.size(), state) || !state.finish()) {
            cannot_write("state file ", name.data());
            ok = false;
        }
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
    return true;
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
    if (opts.until_pc_set) add_breakpoint(opts.until_pc, 0x01, 0xFFFF, false);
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

    const bool outputs_ok = write_outputs();

    if (opts.bench) {
        double fps = seconds > 0 ? frames_done / seconds : 0;
        double ips = seconds > 0 ? instructions / seconds : 0;
        std::printf("bench: %u frames in %.3f s: %.1f frames/s, %.0f instructions/s, %.2fx real time\n",
                    frames_done, seconds, fps, ips, fps / 60.0);
    }

    const char* reason = "frame limit reached";
    if (stopped_in_debugger) {
        if (headless_last_caption == "Debug MBOX") reason = "stopped by a debug message";
        else if (opts.until_pc_set && stop_pc == opts.until_pc) reason = "--until-pc reached";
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
    if (opts.until_pc_set && !(stopped_in_debugger && stop_pc == opts.until_pc)) return 3;
    return 0;
}
