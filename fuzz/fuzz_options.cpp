// libFuzzer target: the command line of zentrix-headless, its arguments separated by NUL
// bytes in the input. Beyond ASan's checks: a refused line gives a reason, an accepted one
// only values inside their ranges, and parsing the same line again gives the same result.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless/options.h"

namespace {

// Builds a main-style argument vector whose pointers go straight into the strings of words, so
// words must not be resized or changed until the parser returns. It is not const because argv
// needs writable char pointers.
bool parse(std::vector<std::string>& words, HeadlessOptions* options, std::string* error) {
    std::vector<char*> argv;
    static char program[] = "zentrix-headless";
    argv.push_back(program);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The count leaves out the closing null pointer: two words give argc 3, with argv[3] null.
    return parse_headless_options(static_cast<int>(argv.size() - 1), argv.data(), options, error);
}

// Compares the parsed parts, not the resulting address, so 5 and 4+1 count as different.
bool same(const AddressArg& a, const AddressArg& b) {
    return a.symbol == b.symbol && a.is_number == b.is_number && a.number == b.number && a.offset == b.offset &&
           a.minus == b.minus;
}

bool same(const HeadlessOptions& a, const HeadlessOptions& b) {
    // The sizes must match first, since the loops below index b by a's length.
    if (a.loads.size() != b.loads.size() || a.inputs.size() != b.inputs.size()) return false;
    for (std::size_t i = 0; i < a.loads.size(); ++i)
        if (a.loads[i].kind != b.loads[i].kind || a.loads[i].file != b.loads[i].file ||
            !same(a.loads[i].address, b.loads[i].address))
            return false;
    for (std::size_t i = 0; i < a.inputs.size(); ++i) {
        const InputEvent &x = a.inputs[i], &y = b.inputs[i];
        if (x.touch != y.touch || x.button != y.button || x.column != y.column || x.row != y.row || x.from != y.from ||
            x.to != y.to)
            return false;
    }
    return a.frames == b.frames && a.until_pc_set == b.until_pc_set && same(a.until_pc, b.until_pc) &&
           a.save_state == b.save_state && a.pcx == b.pcx && a.dump_vram == b.dump_vram && a.trace == b.trace &&
           a.wav == b.wav && a.scale == b.scale && a.trace_options == b.trace_options && a.bench == b.bench &&
           a.quiet == b.quiet && a.verbose == b.verbose && a.help == b.help && a.debug == b.debug && a.json == b.json &&
           a.debug_file == b.debug_file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Starts with one empty word so that back() is valid from the first byte. A NUL closes a word
    // and opens the next: the bytes a, NUL, NUL, b give "a", "" and "b", and a trailing NUL leaves
    // an empty last argument.
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) words.emplace_back();
        else words.back() += static_cast<char>(data[i]);
    }
    // Empty input means no arguments at all, not one empty argument.
    if (size == 0) words.clear();

    HeadlessOptions first;
    std::string error;
    const bool ok = parse(words, &first, &error);
    // A refused line ends here, so its options are not checked for range.
    if (!ok) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (first.scale < 1 || first.scale > 4 || first.trace_options == 0) std::abort();
    // An address is a number within its range, or a symbol to look up.
    auto address_ok = [](const AddressArg& a, uint32_t limit) {
        // Limits are inclusive, and the offset has its own bound, apart from the number's.
        return (a.is_number ? a.number <= limit : !a.symbol.empty()) && a.offset <= 0x1FFFFF;
    };
    if (first.until_pc_set && !address_ok(first.until_pc, 0xFFFF)) std::abort();
    for (const LoadStep& step : first.loads)
        if (step.file.empty() || !address_ok(step.address, 0x1FFFFF)) std::abort();
    for (const InputEvent& e : first.inputs) {
        // Equal ends pass: an event may start and end at the same value.
        if (e.from > e.to) std::abort();
        if (e.touch ? (e.column < 0 || e.column > 12 || e.row < 0 || e.row > 9) : e.button == Button::NONE) std::abort();
    }
    HeadlessOptions again;
    std::string error_again;
    // Parses into fresh objects, so anything the first call left behind in the parser or in words
    // shows up as a refusal or a difference.
    if (!parse(words, &again, &error_again) || !same(first, again)) std::abort();
    return 0;
}
