// Movies: recording the inputs and frame hashes of a run, reading them back whole and
// checked before anything runs, and replaying them through the input log.
#include "core/movie.h"

#include <cstdio>
#include <cstring>

#include "core/history.h"
#include "core/input_log.h"
#include "core/loop.h"
#include "core/machine.h"
#include "cpu/cpu.h"

namespace {

constexpr char MAGIC[8] = {'Z', 'X', 'M', 'O', 'V', 'I', 'E', 0x1A};
constexpr uint16_t FLAG_EMBEDDED = 1;
constexpr std::size_t HASHES_BYTES = PART_COUNT * 4;
// The 44 is 8 bytes of magic, 2 each of version and flags, and 8 each of images hash, start steps,
// start frame and end steps.
constexpr std::size_t HEADER_BYTES = 44 + HASHES_BYTES;  // up to the snapshot's size

// Recording.
bool recording;
std::string record_path;
MovieData recorded;
// Filled from outside through input_movie_sink while recording; movie_record_stop copies it into
// recorded.inputs.
std::vector<InputRecord> recorded_inputs;

// Playing.
bool playing;
bool verifying;
MovieData played;
// Index of the next hash to compare in played.frames, and so also the number of frames already
// passed.
uint64_t frames_played;
MovieMismatch mismatch;

// Appends the low bytes of v, lowest first, and drops the rest: v = 0x0102 with bytes = 2 gives 02
// 01.
void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_hashes(std::vector<uint8_t>& out, const MachineHashes& h) {
    for (uint32_t part : h.part) put_le(out, part, 4);
}

// Reads little-endian fields from a byte range; a read past the end marks it truncated.
struct Reader {
    const uint8_t* p;
    std::size_t left;
    // Never cleared once set. A failed read also sets left to 0, so later field reads fail too and
    // return 0; a caller can read a whole run of fields and test this once.
    bool short_read = false;
    uint64_t le(int bytes) {
        if (left < static_cast<std::size_t>(bytes)) {
            short_read = true;
            left = 0;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
        p += bytes;
        left -= static_cast<std::size_t>(bytes);
        return v;
    }
    const uint8_t* take(std::size_t n) {
        if (left < n) {
            short_read = true;
            left = 0;
            return nullptr;
        }
        const uint8_t* at = p;
        p += n;
        left -= n;
        return at;
    }
    MachineHashes hashes() {
        MachineHashes h{};
        for (uint32_t& part : h.part) part = static_cast<uint32_t>(le(4));
        return h;
    }
};

// Leaves played, frames_played and mismatch alone, so the result can still be asked for after the
// movie ends. Frame positions stay wanted if the history or a recording needs them.
void end_playing() {
    playing = false;
    verifying = false;
    frame_positions_wanted = history_active || recording;
}

}  // namespace

uint64_t program_images_hash() { return EXTERNAL_ROM ? hash_bytes(EXTERNAL_ROM, EXTERNAL_ROM_SIZE) : 0; }

// Writes the fields in exactly the order parse_movie reads them; a change to one needs the same
// change in the other, and a new MOVIE_VERSION.
std::vector<uint8_t> movie_bytes(const MovieData& m) {
    std::vector<uint8_t> out(MAGIC, MAGIC + sizeof MAGIC);
    put_le(out, MOVIE_VERSION, 2);
    put_le(out, m.flags, 2);
    put_le(out, m.images_hash, 8);
    put_le(out, m.start_steps, 8);
    put_le(out, m.start_frame, 8);
    put_le(out, m.end_steps, 8);
    put_hashes(out, m.start_hashes);
    put_le(out, m.snapshot.size(), 4);
    out.insert(out.end(), m.snapshot.begin(), m.snapshot.end());
    put_le(out, m.inputs.size(), 4);
    for (const InputRecord& r : m.inputs) {
        uint8_t b[INPUT_RECORD_BYTES];
        put_input_record(r, b);
        out.insert(out.end(), b, b + sizeof b);
    }
    put_le(out, m.frames.size(), 4);
    for (const MachineHashes& h : m.frames) put_hashes(out, h);
    // The checksum covers every byte before it, magic included, so it has to be appended last.
    put_le(out, hash_bytes(out.data(), out.size()), 8);
    return out;
}

// Expects a fresh MovieData, since inputs and frames are appended to it, and a non-null error. On
// failure m may be partly filled.
bool parse_movie(const uint8_t* data, std::size_t size, MovieData* m, std::string* error) {
    if (size < sizeof MAGIC || std::memcmp(data, MAGIC, sizeof MAGIC) != 0) {
        *error = "it is not a Zentrix movie";
        return false;
    }
    Reader r{data + sizeof MAGIC, size - sizeof MAGIC};
    const uint64_t version = r.le(2);
    // Tested before length and checksum, so that a movie of another version is reported as such
    // and not as damaged.
    if (!r.short_read && version != MOVIE_VERSION) {
        *error = "it is a movie of version " + std::to_string(version) + " (this Zentrix reads version " +
                 std::to_string(MOVIE_VERSION) + ")";
        return false;
    }
    // The smallest movie is the header, three 4-byte counts (snapshot, inputs, frames) and the
    // 8-byte checksum. Passing this also keeps the subtractions from size below from wrapping.
    if (size < HEADER_BYTES + 4 + 4 + 4 + 8) {
        *error = "it is truncated";
        return false;
    }
    uint64_t stored = 0;
    for (int i = 0; i < 8; ++i) stored |= static_cast<uint64_t>(data[size - 8 + i]) << (8 * i);
    if (stored != hash_bytes(data, size - 8)) {
        *error = "its checksum does not match its bytes (the file is damaged or truncated)";
        return false;
    }
    // The reader already stands past the magic and the 2-byte version; this shortens its range at
    // the far end only.
    r.left = size - sizeof MAGIC - 2 - 8;  // the checksum is not a field
    m->flags = static_cast<uint16_t>(r.le(2));
    m->images_hash = r.le(8);
    m->start_steps = r.le(8);
    m->start_frame = r.le(8);
    m->end_steps = r.le(8);
    m->start_hashes = r.hashes();
    const uint64_t snapshot_bytes = r.le(4);
    const uint8_t* snapshot = r.take(static_cast<std::size_t>(snapshot_bytes));
    if (snapshot) m->snapshot.assign(snapshot, snapshot + snapshot_bytes);
    const uint64_t inputs = r.le(4);
    // Dividing what is left, instead of multiplying the count, cannot overflow, and it rejects an
    // absurd count before the loop grows the vector.
    if (inputs > r.left / INPUT_RECORD_BYTES) r.short_read = true;
    for (uint64_t i = 0; i < inputs && !r.short_read; ++i) {
        const uint8_t* b = r.take(INPUT_RECORD_BYTES);
        if (b) m->inputs.push_back(get_input_record(b));
    }
    const uint64_t frames = r.le(4);
    if (frames > r.left / HASHES_BYTES) r.short_read = true;
    for (uint64_t i = 0; i < frames && !r.short_read; ++i) m->frames.push_back(r.hashes());
    // Leftover bytes are as wrong as missing ones: the fields must end exactly where the checksum
    // begins.
    if (r.short_read || r.left != 0) {
        *error = "its parts do not add up to its length";
        return false;
    }
    // The embedded flag must be set exactly when there is a snapshot, and no other bit may be set.
    if (((m->flags & FLAG_EMBEDDED) != 0) != !m->snapshot.empty() || (m->flags & ~FLAG_EMBEDDED)) {
        *error = "its flags do not match its contents";
        return false;
    }
    // Steps may repeat but not fall, and must lie within the movie. With start 100 and end 200,
    // inputs at 100, 150, 150 pass; a following 140 fails.
    uint64_t last = m->start_steps;
    for (const InputRecord& in : m->inputs) {
        if (in.steps < last || in.steps > m->end_steps || in.site > SITE_FRAME || in.kind >= INPUT_KIND_COUNT ||
            in.kind == INPUT_CHANGE) {
            *error = "its inputs are out of order or of an unknown kind";
            return false;
        }
        last = in.steps;
    }
    // Only a movie without inputs can get here with its end before its start; the loop rejects any
    // input in such a range.
    if (m->end_steps < m->start_steps) {
        *error = "it ends before it starts";
        return false;
    }
    return true;
}

void movie_record_start(const char* path, bool embed) {
    record_path = path ? path : "";
    recorded = MovieData{};
    recorded_inputs.clear();
    recorded.images_hash = program_images_hash();
    recorded.start_steps = cpu_steps();
    recorded.start_frame = frame_count;
    recorded.start_hashes = machine_hashes();
    if (embed) {
        recorded.flags = FLAG_EMBEDDED;
        take_snapshot(recorded.snapshot, SNAPSHOT_RUNNING);
    }
    recording = true;
    input_movie_sink = &recorded_inputs;
    frame_positions_wanted = true;
}

bool movie_recording() { return recording; }

bool movie_record_stop(std::string* error) {
    if (!recording) return true;
    recording = false;
    input_movie_sink = nullptr;
    // The mirror of end_playing: a movie being played or the history may still need frame
    // positions.
    frame_positions_wanted = history_active || playing;
    recorded.end_steps = cpu_steps();
    recorded.inputs = recorded_inputs;
    const std::vector<uint8_t> bytes = movie_bytes(recorded);
    recorded = MovieData{};
    recorded_inputs.clear();
    std::FILE* f = std::fopen(record_path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show up only here.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok && error) *error = "cannot write movie \"" + record_path + "\"";
    return ok;
}

// Checks everything before touching played, so a refused movie leaves the playing state as it was.
bool movie_play(const char* path, bool verify, std::string* error) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        *error = "it cannot be opened";
        return false;
    }
    uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    MovieData m;
    if (!parse_movie(bytes.data(), bytes.size(), &m, error)) return false;
    if (m.images_hash != program_images_hash()) {
        *error = "it was recorded with other program images (load the same kernel and programs)";
        return false;
    }
    if (!m.snapshot.empty()) {
        // Kept to undo the restore: the embedded snapshot can only be checked against the start
        // steps and hashes once it is in the machine.
        std::vector<uint8_t> before;
        take_snapshot(before, SNAPSHOT_RUNNING);
        if (!restore_snapshot(m.snapshot.data(), m.snapshot.size()) || cpu_steps() != m.start_steps) {
            restore_snapshot(before.data(), before.size());
            *error = "its snapshot does not fit this machine";
            return false;
        }
        if (machine_hashes() != m.start_hashes) {
            restore_snapshot(before.data(), before.size());
            *error = "its snapshot does not match its start";
            return false;
        }
        history_machine_changed();
    } else if (cpu_steps() != m.start_steps || machine_hashes() != m.start_hashes) {
        *error = "it starts from another machine (other settings, images loaded in another order, or a state file)";
        return false;
    }
    played = std::move(m);
    playing = true;
    verifying = verify;
    frames_played = 0;
    mismatch = MovieMismatch{};
    frame_positions_wanted = true;
    history_settle();
    input_log_clear();
    // Set after input_log_clear, which would otherwise empty it, and copied so that played stays
    // whole.
    input_records = played.inputs;
    replay_from(played.start_steps, played.end_steps);
    // An empty movie replays nothing but is played through all the same.
    if (!input_replay && played.frames.empty()) end_playing();
    return true;
}

bool movie_playing() { return playing; }
uint64_t movie_frames() { return played.frames.size(); }
uint64_t movie_frames_played() { return frames_played; }
const MovieMismatch& movie_mismatch() { return mismatch; }
void movie_stop_playing() {
    if (playing) stop_replay_here();
    end_playing();
}

// Bit p stands for part p: parts = 5 (binary 101) gives the names of parts 0 and 2, joined by a
// comma.
std::string movie_parts_text(uint32_t parts) {
    std::string text;
    for (int p = 0; p < PART_COUNT; ++p) {
        if (!(parts & (1u << p))) continue;
        if (!text.empty()) text += ", ";
        text += snapshot_part_names[p];
    }
    return text;
}

void movie_frame_position() {
    // A movie begun at a frame end has its first frame at the next one.
    if (recording && cpu_steps() != recorded.start_steps) recorded.frames.push_back(machine_hashes());
    // Skips the starting position just as recording does; otherwise each hash would be compared
    // one frame off.
    if (!playing || cpu_steps() == played.start_steps) return;
    // A live input (or a change) cut the replay short: the movie is over.
    if (!input_replay && cpu_steps() < played.end_steps) return end_playing();
    if (frames_played >= played.frames.size()) return;
    // The increment comes before the report, so mismatch.frame counts from 1: a difference in
    // frames[0] is frame 1.
    const MachineHashes& expected = played.frames[frames_played++];
    // Only the first differing frame is kept, and after it the machine is no longer hashed for
    // comparison.
    if (verifying && !mismatch.found) {
        const MachineHashes now = machine_hashes();
        if (now != expected) {
            mismatch.found = true;
            mismatch.frame = frames_played;
            for (int p = 0; p < PART_COUNT; ++p)
                if (now.part[p] != expected.part[p]) mismatch.parts |= 1u << p;
        }
    }
    if (frames_played >= played.frames.size()) end_playing();
}

void movie_machine_changed() {
    // A movie holds inputs only: a change from outside ends its recording there.
    std::string ignored;
    if (recording) movie_record_stop(&ignored);
}
