// The whole-machine snapshot: every byte that decides the machine's future (CPU, register
// file, all RAM, video memory, BRAM with its bank, the halt state, the timers and clock,
// the loop's counters, the mapping, the sound generator with its queued writes and its
// phases, the DMA and LCD state, the serial link), so that a snapshot restored and run on
// gives the same machine, picture and sound as the run that never stopped. It lives in
// memory only (the history, movies); the .zxs state files keep their own layout.
//
// Each unit keeps its own part in one function that both saves and restores
// (StateArchive), so that no field can be saved and forgotten on the way back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

class StateArchive {
public:
    // Appends to out.
    static StateArchive saving(std::vector<uint8_t>& out) { return StateArchive(&out, nullptr, 0); }
    // Appends the snapshot XOR reference to out (bytes past the reference's end as they
    // are): the difference from a key snapshot in one pass, without the snapshot itself.
    static StateArchive differing(std::vector<uint8_t>& out, const std::vector<uint8_t>& reference) {
        StateArchive a(&out, nullptr, 0);
        a.reference_ = &reference;
        return a;
    }
    // Reads from data; a short snapshot makes ok() false and fills the rest with zeros.
    static StateArchive loading(const uint8_t* data, std::size_t size) { return StateArchive(nullptr, data, size); }

    bool loading() const { return out_ == nullptr; }
    bool ok() const { return ok_; }

    void bytes(void* p, std::size_t n) {
        if (out_) {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            if (reference_) return append_difference(b, n);
            out_->insert(out_->end(), b, b + n);
            return;
        }
        if (n > left_) {
            std::memset(p, 0, n);
            ok_ = false;
            left_ = 0;
            return;
        }
        std::memcpy(p, in_, n);
        in_ += n;
        left_ -= n;
    }
    template <class T>
    void field(T& v) {
        static_assert(std::is_trivially_copyable<T>::value, "plain data only");
        bytes(&v, sizeof v);
    }
    template <class T, std::size_t N>
    void field(T (&a)[N]) {
        static_assert(std::is_trivially_copyable<T>::value, "plain data only");
        bytes(a, sizeof a);
    }
    std::size_t left() const { return left_; }

private:
    StateArchive(std::vector<uint8_t>* out, const uint8_t* in, std::size_t size)
        : out_(out), in_(in), left_(size) {}
    // Writes at written_ into out, which only grows (a buffer used again is not cleared
    // first); the caller cuts it to written() at the end.
    void append_difference(const uint8_t* b, std::size_t n) {
        const std::size_t at = written_;
        if (out_->size() < at + n) out_->resize(at + n);
        written_ += n;
        uint8_t* d = out_->data() + at;
        const std::size_t both = at >= reference_->size() ? 0 : std::min(n, reference_->size() - at);
        const uint8_t* r = reference_->data() + at;
        std::size_t i = 0;
        for (; i + 8 <= both; i += 8) {  // a word at a time
            uint64_t x, y;
            std::memcpy(&x, b + i, 8);
            std::memcpy(&y, r + i, 8);
            x ^= y;
            std::memcpy(d + i, &x, 8);
        }
        for (; i < both; ++i) d[i] = static_cast<uint8_t>(b[i] ^ r[i]);
        std::memcpy(d + both, b + both, n - both);
    }
    const std::vector<uint8_t>* reference_ = nullptr;
    std::size_t written_ = 0;

public:
    std::size_t written() const { return written_; }
    std::vector<uint8_t>* out_;
    const uint8_t* in_;
    std::size_t left_;
    bool ok_ = true;
};

// What a snapshot holds beyond the running machine.
enum SnapshotExtent : uint8_t {
    SNAPSHOT_RUNNING = 0,  // the running machine; BRAM only while it is enabled
    SNAPSHOT_WHOLE = 1,    // also the ROM space and BRAM whatever its switch (a debugger edit can reach them)
};

// The snapshot of the machine as it stands (between two steps, outside a frame end).
void take_snapshot(std::vector<uint8_t>& out, SnapshotExtent extent = SNAPSHOT_RUNNING);
// The running snapshot XOR reference, in one pass (a checkpoint's difference from its key).
void take_snapshot_difference(std::vector<uint8_t>& out, const std::vector<uint8_t>& reference);
// Puts a snapshot back; false (the machine then undefined) for a snapshot of another
// layout. A running snapshot leaves the ROM space, and a disabled BRAM, as they are.
bool restore_snapshot(const uint8_t* data, std::size_t size);

// The parts of a snapshot by what they hold, for telling what differs between two
// machines (the movie's frame hashes, --verify).
enum SnapshotPart : uint8_t {
    PART_CPU,        // pc, the cycle and step counts, the halt state
    PART_REGISTERS,  // the register file
    PART_INTERNAL_RAM,
    PART_EXTERNAL_RAM,
    PART_VIDEO_RAM,
    PART_BANKED_RAM,  // BRAM, the bank and DUMMY_MEM (the sink ROM writes land in, read back at A000h-DFFFh)
    PART_DEVICES,     // timers, loop counters, mapping, input ports, LCD, DMA, sound, serial
    PART_COUNT
};
extern const char* const snapshot_part_names[PART_COUNT];
// 32-bit hashes of each part of the machine as it stands.
struct MachineHashes {
    uint32_t part[PART_COUNT];
    bool operator==(const MachineHashes& o) const { return std::memcmp(part, o.part, sizeof part) == 0; }
    bool operator!=(const MachineHashes& o) const { return !(*this == o); }
};
MachineHashes machine_hashes();

// 64-bit hash of a byte range (XXH3): the movie's checksum and the program images' hash.
uint64_t hash_bytes(const void* data, std::size_t size, uint64_t seed = 0);
