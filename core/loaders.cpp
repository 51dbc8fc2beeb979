// Program images placed into the 21-bit physical ROM space: raw binaries at a physical
// offset and Intel HEX files relative to a physical base. Nothing but these writes ROM.
#include "core/loaders.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/machine.h"
#include "core/history.h"

namespace {

constexpr uint32_t PHYSICAL_MASK = 0x1FFFFF;
constexpr std::size_t HEX_RECORD_MAX = 4 + 255 + 1;  // header, data, checksum

// The reason, then the file name, as the loaders report a file they cannot read.
void report_unreadable(const char* name) {
    std::fprintf(stderr, "Error:: %s\n", file_error());
    std::printf("\nFile %s not present\n", name ? name : "");
    std::fflush(stdout);
}

// The text of a HEX file, read as getc would.
struct Text {
    const std::string& bytes;
    std::size_t at = 0;
    int get() { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : EOF; }
};

int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_control(int c) { return c < 0x20 || c == 0x7F; }

void skip_line(Text& f, int c) {
    while (c != '\n' && c != EOF) c = f.get();
}

enum class Line { Record, Bad, End };

// Reads the rest of a ":" line (of any length) into bytes: pairs of hexadecimal digits
// up to the first control character. Only the first HEX_RECORD_MAX bytes are kept; the
// digits after them are still checked. The rest of the line is consumed.
Line read_hex_record(Text& f, std::vector<uint8_t>& bytes, std::size_t& count) {
    bytes.assign(HEX_RECORD_MAX, 0);
    count = 0;
    int high = -1;
    int c;
    for (;;) {
        c = f.get();
        if (c == EOF || is_control(c)) break;
        const int d = hex_digit(c);
        if (d < 0) {
            skip_line(f, c);
            return Line::Bad;
        }
        if (high < 0) {
            high = d;
            continue;
        }
        if (count < HEX_RECORD_MAX) bytes[count] = static_cast<uint8_t>((high << 4) | d);
        ++count;
        high = -1;
    }
    skip_line(f, c);
    if (high >= 0) return Line::Bad;  // an odd number of digits
    return c == EOF ? Line::End : Line::Record;
}

}  // namespace

bool load_binary_file(const char* name, uint32_t offset) {
    history_machine_changed();
    // An image too long for the room above offset is refused whole, before it is read.
    const uint64_t room = offset <= EXTERNAL_ROM_SIZE ? EXTERNAL_ROM_SIZE - offset : 0;
    std::string image;
    const ReadResult read = read_input_file(name, room, image);
    if (read == ReadResult::UNREADABLE) report_unreadable(name);
    if (read != ReadResult::OK || offset > EXTERNAL_ROM_SIZE || !EXTERNAL_ROM) return false;
    if (!image.empty()) std::memcpy(EXTERNAL_ROM + offset, image.data(), image.size());
    return true;
}

bool load_hex_file(const char* name, uint32_t base) {
    history_machine_changed();
    std::string bytes;
    if (read_input_file(name, HEX_FILE_LIMIT, bytes) != ReadResult::OK) {
        report_unreadable(name);
        return false;
    }
    Text f{bytes};
    std::vector<uint8_t> record;
    uint32_t segment = 0;   // 64 KB steps taken so far
    uint32_t last_end = 0;  // address + count of the previous data record (17 bits)
    bool ok = true;
    for (;;) {
        const int c = f.get();
        if (c == EOF) break;
        if (c != ':') {
            skip_line(f, c);
            continue;
        }
        std::size_t count = 0;
        const Line line = read_hex_record(f, record, count);
        if (line == Line::Bad || count < 4) {
            ok = false;
            break;
        }
        const uint32_t n = record[0];
        const uint32_t address = (static_cast<uint32_t>(record[1]) << 8) | record[2];
        if (n == 0) {
            if (record[3] == 0x01 && count > 4 && record[4] == 0xFF) break;  // :00000001FF
        } else if (count < 4 + n) {
            ok = false;  // a record shorter than its count
            break;
        } else {
            const uint32_t end = address + n;
            if (end <= last_end) {
                // Addresses went back: the file has moved on to the next 64 KB.
                segment += 0x10000;
                last_end = 0;
            } else {
                last_end = end;
            }
            if (EXTERNAL_ROM) {
                for (uint32_t i = 0; i < n; ++i)
                    EXTERNAL_ROM[(address + base + segment + i) & PHYSICAL_MASK] = record[4 + i];
            }
        }
        if (line == Line::End) break;
    }
    return ok;
}
