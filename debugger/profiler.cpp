/*
 * Turns the profiler's tree of call paths into a table, CSV, JSON for the console and folded
 * stacks. For a profile that has nodes, the counts are paused and resumed around the work so that
 * open calls are included; build_tree derives the cycles of each node and walk visits the paths.
 * profile_report merges the nodes of a function into one row, and the table, CSV and console
 * answer format those rows, while profile_folded keeps the paths apart. Starting, stopping and
 * resetting hand the current machine time to the code that keeps the counts.
 */
#include "debugger/profiler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/interrupts.h"
#include "core/loop.h"
#include "cpu/cpu.h"
#include "debugger/call_stack.h"
#include "debugger/format.h"
#include "debugger/profile_data.h"

namespace {

constexpr uint64_t FRAME_CYCLES = uint64_t{LINE_CYCLES} * FRAME_LINES;
// Deeper paths are written cut to this many names (a run-away recursion would otherwise
// make lines of megabytes).
constexpr std::size_t MAX_FOLDED_DEPTH = 256;

uint64_t now() { return machine_time(cycle_counter); }

// The counts whole at this moment: every open call and halt counted up to now.
struct Whole {
    // One time serves both the pause and the resume, so no cycles are lost or counted twice
    // between them. The object has to exist before build_tree runs and live as long as the counts
    // are read.
    uint64_t t = now();
    Whole() { profile_pause(t); }
    ~Whole() { profile_resume(t); }
};

std::string root_name(uint32_t node) {
    if (node == TOP_NODE) return "[top]";
    if (node == HALT_NODE) return "[halt]";
    // Valid only for ids below ROOT_NODES. Interrupt roots start at node 1, so node 3 takes its
    // name from interrupt_sources[2].
    return std::string("[INT ") + interrupt_sources[node - 1].name + "]";
}

// A node's name in the folded stacks: its symbol with blanks and semicolons as "_", else
// its address in hexadecimal (and its physical address in the banked windows).
std::string folded_name(const ProfileNode& n, uint32_t id) {
    if (id < ROOT_NODES) return root_name(id);
    std::string name = code_symbol(n.code, n.address);
    if (name.empty()) {
        char text[32];
        // Between 1000h and 9FFFh the same logical address can hold different code, so the
        // physical address is added to tell the functions apart: 4000h with key 012000h becomes
        // "4000h@012000h".
        if (n.address >= 0x1000 && n.address < 0xA000)
            std::snprintf(text, sizeof text, "%04Xh@%06Xh", n.address, code_key(n.code, n.address));
        else
            std::snprintf(text, sizeof text, "%04Xh", n.address);
        return text;
    }
    // In folded stacks a semicolon separates the names and a blank precedes the count, so either
    // one inside a name would break the line. Trailing underscores are then removed: "Draw; " ends
    // up as "Draw".
    for (char& c : name)
        if (c == ' ' || c == ';') c = '_';
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

// Per node, with the profile whole: inclusive cycles ([top]'s is the time of level 0),
// exclusive cycles and the children in creation order.
struct Tree {
    std::vector<uint64_t> inclusive, exclusive;
    std::vector<std::vector<uint32_t>> children;
};

Tree build_tree() {
    const std::vector<ProfileNode>& nodes = profile.nodes;
    Tree tree;
    const std::size_t n = nodes.size();
    tree.inclusive.resize(n);
    tree.exclusive.resize(n);
    tree.children.resize(n);
    for (std::size_t i = 0; i < n; ++i) tree.inclusive[i] = nodes[i].inclusive;
    const uint64_t away0 = profile.away.empty() ? 0 : profile.away[0];
    // Nothing calls [top], so its cycles come from the clock: 1000 cycles profiled with 300 away
    // leave 700. The comparison keeps the unsigned difference from wrapping below zero.
    if (n > TOP_NODE) tree.inclusive[TOP_NODE] = profile.profiled > away0 ? profile.profiled - away0 : 0;
    // Sums the direct children only, because their inclusive cycles already contain those of
    // deeper nodes.
    std::vector<uint64_t> below(n, 0);
    // Skips the roots, whose parent is NO_PROFILE_NODE and would index far outside the vectors.
    for (std::size_t i = ROOT_NODES; i < n; ++i) {
        tree.children[nodes[i].parent].push_back(static_cast<uint32_t>(i));
        below[nodes[i].parent] += tree.inclusive[i];
    }
    // An interrupt's root is the sum of its handlers' calls.
    for (int s = 0; s < 16; ++s) tree.inclusive[interrupt_root(s)] = below[interrupt_root(s)];
    // A node with 500 inclusive cycles and children of 200 and 120 keeps 180 for itself. The
    // interrupt roots were just set to the sum of their children, so they come out at 0.
    for (std::size_t i = 0; i < n; ++i)
        tree.exclusive[i] = tree.inclusive[i] > below[i] ? tree.inclusive[i] - below[i] : 0;
    return tree;
}

// Walks every path from the roots depth first: visit(node, path of nodes from the root).
template <typename Visit>
void walk(const Tree& tree, Visit visit) {
    // An explicit stack is used so that a deeply recursive profile cannot exhaust the host's call
    // stack. Each node is visited twice, with true before its children and false after them, and
    // is the last entry of path both times.
    std::vector<uint32_t> path;
    std::vector<std::pair<uint32_t, std::size_t>> stack;  // node, next child
    for (uint32_t root = 0; root < ROOT_NODES && root < tree.children.size(); ++root) {
        stack.push_back({root, 0});
        path.push_back(root);
        visit(root, path, true);
        while (!stack.empty()) {
            // node and next refer into the stack's storage, which push_back may move. The child is
            // therefore read and next advanced before the push, and neither reference is used
            // after it.
            auto& [node, next] = stack.back();
            if (next < tree.children[node].size()) {
                const uint32_t child = tree.children[node][next++];
                stack.push_back({child, 0});
                path.push_back(child);
                visit(child, path, true);
            } else {
                visit(node, path, false);
                stack.pop_back();
                path.pop_back();
            }
        }
    }
}

std::string number_or_dash(bool known, uint64_t v) { return known ? std::to_string(v) : std::string("-"); }

}  // namespace

bool profiling() { return profile.on; }

void profile_start() {
    // Following is requested before the counts start; profile_stop goes the other way round,
    // ending the counts before it gives up following.
    follow_program(FOLLOW_PROFILER, true);
    profile_start_at(now());
}

void profile_stop() {
    profile_stop_at(now());
    follow_program(FOLLOW_PROFILER, false);
}

void profile_reset() { profile_clear_at(now()); }

ProfileReport profile_report() {
    ProfileReport report{0, {}};
    // Leaves before the loop over the roots, which indexes nodes up to ROOT_NODES and so needs a
    // node list that already holds them all.
    if (profile.nodes.empty()) return report;
    Whole whole;
    const Tree tree = build_tree();
    const std::vector<ProfileNode>& nodes = profile.nodes;
    report.total = profile.profiled;

    // One row per root and per function (its nodes by host address); a function's
    // inclusive cycles count each outermost call only, not the recursive ones inside it.
    std::unordered_map<uintptr_t, std::size_t> row_of;
    std::unordered_map<uintptr_t, unsigned> open;  // calls of each function on the path
    for (uint32_t id = 0; id < ROOT_NODES; ++id) {
        const ProfileNode& n = nodes[id];
        // Interrupt and halt roots with neither calls nor cycles get no row; [top] is listed even
        // when it is empty.
        if (id != TOP_NODE && n.calls == 0 && tree.inclusive[id] == 0) continue;
        const bool ended = n.min != std::numeric_limits<uint64_t>::max();
        report.rows.push_back(ProfileRow{root_name(id), true, 0, 0, false, false, n.calls, tree.exclusive[id],
                                         tree.inclusive[id], ended, ended ? n.min : 0, n.max});
    }
    walk(tree, [&](uint32_t id, const std::vector<uint32_t>&, bool entering) {
        if (id < ROOT_NODES) return;
        const ProfileNode& n = nodes[id];
        if (!entering) {
            // Undoes the increment made on entry, so that open holds only the calls on the current
            // path.
            --open[n.code];
            return;
        }
        // The first path that reaches a function creates its row; later paths find the index
        // already stored. An index is kept, not a pointer, because the rows may move as the vector
        // grows.
        auto [at, fresh] = row_of.emplace(n.code, report.rows.size());
        if (fresh) {
            const std::string symbol = code_symbol(n.code, n.address);
            char text[12];
            // The minimum starts at the largest value so that the first ended call replaces it
            // through std::min.
            report.rows.push_back(ProfileRow{symbol.empty() ? std::string(format_word(text, n.address)) : symbol, false,
                                             n.address, code_key(n.code, n.address),
                                             n.address >= 0x1000 && n.address < 0xA000, !symbol.empty(), 0, 0, 0,
                                             false, std::numeric_limits<uint64_t>::max(), 0});
        }
        ProfileRow& r = report.rows[at->second];
        r.calls += n.calls;
        r.exclusive += tree.exclusive[id];
        // Calls and exclusive cycles add up over all nodes, but inclusive cycles only when the
        // function is not already open. If an outer call of 900 cycles contains a recursive one of
        // 400, the row gets 900 and not 1300, while the exclusive parts, 500 and 400, also make
        // 900.
        if (open[n.code]++ == 0) r.inclusive += tree.inclusive[id];
        if (n.min != std::numeric_limits<uint64_t>::max()) {
            r.has_calls_ended = true;
            r.min = std::min(r.min, n.min);
            r.max = std::max(r.max, n.max);
        }
    });
    // Has to come after the walk, because row_of holds positions that sorting makes invalid. Rows
    // with equal cycles go by name, and those with equal names too, such as unnamed functions at
    // one logical address in different banks, stay in the order found.
    std::stable_sort(report.rows.begin(), report.rows.end(), [](const ProfileRow& a, const ProfileRow& b) {
        return a.inclusive != b.inclusive ? a.inclusive > b.inclusive : a.name < b.name;
    });
    return report;
}

std::string profile_table(const ProfileReport& report) {
    char line[256];
    std::snprintf(line, sizeof line, "Profile of %llu cycles (%.2f frames of %llu)\n",
                  static_cast<unsigned long long>(report.total), double(report.total) / double(FRAME_CYCLES),
                  static_cast<unsigned long long>(FRAME_CYCLES));
    std::string out = line;
    std::snprintf(line, sizeof line, "%-22s %-8s %-8s %9s %12s %6s %12s %6s %10s %10s\n", "function", "address",
                  "physical", "calls", "exclusive", "%", "inclusive", "%", "min", "max");
    out += line;
    // A total of 0 is replaced by 1 so that the percentages do not divide by zero.
    const double total = report.total ? double(report.total) : 1.0;
    for (const ProfileRow& r : report.rows) {
        char address[12] = "-", physical[12] = "-";
        if (!r.root) format_word(address, r.address);
        if (!r.root && r.banked) format_long(physical, r.key);
        // The temporary strings behind the c_str() calls live until this whole statement ends, so
        // they must stay inside the call and not be kept as pointers.
        std::snprintf(line, sizeof line, "%-22s %-8s %-8s %9s %12llu %6.2f %12llu %6.2f %10s %10s\n",
                      r.name.c_str(), address, physical, r.root && r.calls == 0 ? "-" : std::to_string(r.calls).c_str(),
                      static_cast<unsigned long long>(r.exclusive), 100.0 * double(r.exclusive) / total,
                      static_cast<unsigned long long>(r.inclusive), 100.0 * double(r.inclusive) / total,
                      number_or_dash(r.has_calls_ended, r.min).c_str(), number_or_dash(r.has_calls_ended, r.max).c_str());
        out += line;
    }
    return out;
}

std::string profile_csv(const ProfileReport& report) {
    std::string out = "function,address,physical,calls,exclusive,inclusive,min,max\n";
    char line[256];
    for (const ProfileRow& r : report.rows) {
        char address[12] = "", physical[12] = "";
        // The address columns are hexadecimal whatever hex_display says, unlike those of the
        // table, which follow it through format_word.
        if (!r.root) std::snprintf(address, sizeof address, "%04Xh", r.address);
        if (!r.root && r.banked) std::snprintf(physical, sizeof physical, "%06Xh", r.key);
        std::string name = r.name;
        // A comma would split the field and a quote would end it early, so such names are quoted
        // and their quotes doubled: a"b,c is written as "a""b,c".
        if (name.find_first_of(",\"") != std::string::npos) {
            std::string quoted = "\"";
            for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            name = quoted + "\"";
        }
        // The minimum and maximum stay empty when no call has ended, which keeps them distinct
        // from a real 0.
        std::snprintf(line, sizeof line, "%s,%s,%s,%llu,%llu,%llu,%s,%s\n", name.c_str(), address, physical,
                      static_cast<unsigned long long>(r.calls), static_cast<unsigned long long>(r.exclusive),
                      static_cast<unsigned long long>(r.inclusive),
                      r.has_calls_ended ? std::to_string(r.min).c_str() : "",
                      r.has_calls_ended ? std::to_string(r.max).c_str() : "");
        out += line;
    }
    return out;
}

std::string profile_folded() {
    if (profile.nodes.empty()) return "";
    Whole whole;
    const Tree tree = build_tree();
    std::string out;
    // Built once per node, since a name is repeated in the line of every path that runs through
    // it.
    std::vector<std::string> names(profile.nodes.size());
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = folded_name(profile.nodes[i], static_cast<uint32_t>(i));
    walk(tree, [&](uint32_t id, const std::vector<uint32_t>& path, bool entering) {
        // A node without cycles of its own gets no line, but the walk still goes on to its
        // children, whose lines include its name.
        if (!entering || tree.exclusive[id] == 0) return;
        const std::size_t shown = std::min(path.size(), MAX_FOLDED_DEPTH);
        for (std::size_t i = 0; i < shown; ++i) {
            if (i) out += ';';
            // The last name shown is always the node's own. A path of 300 nodes is written as its
            // first 255 names followed by the function that spent the cycles.
            out += names[i + 1 == shown ? id : path[i]];
        }
        out += ' ';
        out += std::to_string(tree.exclusive[id]);
        out += '\n';
    });
    return out;
}

namespace {
bool write_text(const char* name, const std::string& text) {
    // Binary mode keeps each line feed a single byte on Windows.
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered data may fail to reach the disk only then.
    return std::fclose(f) == 0 && written;
}

bool ends_with_csv(const char* name) {
    const std::size_t n = std::strlen(name);
    if (n < 4) return false;
    const char* e = name + n - 4;
    // Setting bit 20h turns ASCII capitals into small letters, so ".CSV" matches as well. The
    // length test above keeps the pointer from falling before the start of the name.
    return e[0] == '.' && (e[1] | 0x20) == 'c' && (e[2] | 0x20) == 's' && (e[3] | 0x20) == 'v';
}
}  // namespace

bool write_profile(const char* name) {
    const ProfileReport report = profile_report();
    return write_text(name, ends_with_csv(name) ? profile_csv(report) : profile_table(report));
}

// An empty profile gives an empty text, which still creates or empties the file and counts as
// success.
bool write_profile_folded(const char* name) { return write_text(name, profile_folded()); }

ConsoleAnswer profile_answer(const std::string& argument) {
    if (argument == "on") {
        profile_start();
        return {true, "Profiling.\n", R"({"profiling":true})"};
    }
    if (argument == "off") {
        profile_stop();
        return {true, "Profiling stopped.\n", R"({"profiling":false})"};
    }
    if (argument == "reset") {
        profile_reset();
        // Emptying the profile is not a switch, so the answer reads the on or off state back
        // instead of assuming it.
        return {true, "Profile emptied.\n", nlohmann::json{{"profiling", profiling()}}.dump()};
    }
    if (!argument.empty()) return {false, "profile on|off|reset, or profile alone for the report\n", R"({"error":"usage"})"};
    const ProfileReport report = profile_report();
    nlohmann::json functions = nlohmann::json::array();
    for (const ProfileRow& r : report.rows) {
        // A default-constructed json value is null, which marks what does not apply: no address
        // for a root, no physical address outside the banked range, and no symbol for an unnamed
        // function, whose row name is only its formatted address.
        functions.push_back({{"address", r.root ? nlohmann::json() : nlohmann::json(r.address)},
                             {"physical", r.root || !r.banked ? nlohmann::json() : nlohmann::json(r.key)},
                             {"symbol", r.root || r.named ? nlohmann::json(r.name) : nlohmann::json()},
                             {"calls", r.calls},
                             {"exclusive", r.exclusive},
                             {"inclusive", r.inclusive},
                             {"min", r.has_calls_ended ? nlohmann::json(r.min) : nlohmann::json()},
                             {"max", r.has_calls_ended ? nlohmann::json(r.max) : nlohmann::json()}});
    }
    return {true, profile_table(report),
            nlohmann::json{{"profiling", profiling()}, {"total", report.total}, {"functions", functions}}.dump()};
}
