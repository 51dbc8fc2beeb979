// zentrix-headless: the machine without a window. It runs command files and program
// images for a number of frames or up to an address and writes what the run left
// behind: state files, PCX pictures, raw video memory, trace logs and sound as WAV.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/input.h"
#include "core/history.h"
#include "core/loaders.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/movie.h"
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
    if (frames_done >= opts.frames) quit_requested = true;
    else apply_inputs_before_frame(frames_done);
}

void on_stop() {
    if (stopped_in_debugger) return;
    stopped_in_debugger = true;
    stop_pc = pc;
}

bool write_file(const char* name, const uint8_t* data, std::size_t length) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, length, f) == length;
    return std::fclose(f) == 0 && ok;
}

// A file that can be opened for reading. A folder is none, although some systems open
// one (and then read nothing from it).
bool readable(const std::string& name) {
    std::error_code ignored;
    if (std::filesystem::is_directory(name, ignored)) return false;
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

int fail_load(const std::string& what, const std::string& name) {
    std::fprintf(stderr, "zentrix-headless: cannot load %s \"%s\"\n", what.c_str(), name.c_str());
    return 2;
}

// Loads and runs what the command line names, left to right.
int run_loads() {
    for (const LoadStep& step : opts.loads) {
        switch (step.kind) {
            case LoadStep::SCRIPT:
                // As on the emulator's command line, a script's own result does not matter;
                // only a command file that cannot be read stops the run.
                if (!readable(step.file)) return fail_load("command file", step.file);
                run_script_file(step.file.c_str());
                quit_requested = false;
                break;
            case LoadStep::BINARY:
                if (!readable(step.file) || !load_binary_file(step.file.c_str(), step.address))
                    return fail_load("binary", step.file);
                break;
            case LoadStep::HEX:
                if (!readable(step.file) || !load_hex_file(step.file.c_str(), step.address))
                    return fail_load("HEX file", step.file);
                break;
            case LoadStep::STATE:
                if (!readable(step.file) || !load_state(step.file.c_str())) return fail_load("state file", step.file);
                break;
            case LoadStep::CONFIG:
                if (!readable(step.file) || !load_config_file(step.file.c_str()))
                    return fail_load("configuration", step.file);
                break;
        }
    }
    return 0;
}

// Writes the end-of-run outputs; false (with a message) when one cannot be written.
bool write_outputs() {
    bool ok = true;
    if (!opts.save_state.empty()) {
        std::vector<char> name(opts.save_state.begin(), opts.save_state.end());
        name.resize(name.size() + 8, '\0');
        if (!save_state(name.data(), name.size())) {
            std::fprintf(stderr, "zentrix-headless: cannot write state file \"%s\"\n", name.data());
            ok = false;
        }
    }
    if (!opts.pcx.empty() && !write_pcx(opts.pcx.c_str(), opts.scale, lcd_width, lcd_height)) {
        std::fprintf(stderr, "zentrix-headless: cannot write picture \"%s\" (%ux%u at scale %u)\n",
                     opts.pcx.c_str(), lcd_width, lcd_height, opts.scale);
        ok = false;
    }
    if (!opts.dump_vram.empty() && !write_file(opts.dump_vram.c_str(), VIDEO_RAM, VIDEO_RAM_SIZE)) {
        std::fprintf(stderr, "zentrix-headless: cannot write \"%s\"\n", opts.dump_vram.c_str());
        ok = false;
    }
    if (!opts.wav.empty()) {
        flush_sound();
        if (!wav.close()) {
            std::fprintf(stderr, "zentrix-headless: cannot write \"%s\"\n", opts.wav.c_str());
            ok = false;
        }
    }
    return ok;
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
    if (!opts.trace.empty()) {
        if (!open_trace(opts.trace.c_str())) {
            std::fprintf(stderr, "zentrix-headless: cannot create trace file \"%s\"\n", opts.trace.c_str());
            return 2;
        }
        trace_options = opts.trace_options;
    }
    if (!opts.wav.empty()) {
        if (!wav.open(opts.wav.c_str())) {
            std::fprintf(stderr, "zentrix-headless: cannot create \"%s\"\n", opts.wav.c_str());
            return 2;
        }
        headless_sound_capture = &samples;
    }
    headless_on_frame = on_frame;
    headless_on_stop = on_stop;

    // The machine starts running, as the emulator's does once its windows are up.
    run_permission = true;
    quit_requested = opts.frames == 0;
    apply_inputs_before_frame(0);
    uint64_t instructions_before = instructions_executed;
    auto start = std::chrono::steady_clock::now();
    emulation_running = true;
    if (!quit_requested) emulation_loop();
    emulation_running = false;
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    uint64_t instructions = instructions_executed - instructions_before;

    bool outputs_ok = true;
    std::string movie_error;
    if (!movie_record_stop(&movie_error)) {
        std::fprintf(stderr, "zentrix-headless: %s\n", movie_error.c_str());
        outputs_ok = false;
    }
    if (!close_trace()) {
        std::fprintf(stderr, "zentrix-headless: cannot write trace file \"%s\"\n", opts.trace.c_str());
        outputs_ok = false;
    }
    outputs_ok = write_outputs() && outputs_ok;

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
    if (!opts.quiet) std::printf("ran %u frames, pc=%04Xh, %s\n", frames_done, pc, reason);

    if (!outputs_ok) return 2;
    if (movie_mismatch().found) {
        std::fprintf(stderr, "zentrix-headless: movie \"%s\" differs from this run at frame %llu: %s\n",
                     opts.replay.c_str(), static_cast<unsigned long long>(movie_mismatch().frame),
                     movie_parts_text(movie_mismatch().parts).c_str());
        return 5;
    }
    if (opts.until_pc_set && !(stopped_in_debugger && stop_pc == opts.until_pc)) return 3;
    return 0;
}
