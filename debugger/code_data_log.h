// The code/data log: for every byte of the ROM space, internal and external RAM, BRAM and
// video memory, whether it was fetched as an opcode (1), fetched as an operand (2), read
// as data (4), written (8) or read by the blitter (16). The CPU marks what it fetches,
// reads and writes (working registers and the stack are internal RAM; a write into ROM
// changes no byte and marks none; the bank-FEh window of BRAM is logged at its physical
// address), the blitter the bytes it reads and the bytes it writes.
//
// Its file is one byte of flags per memory byte, the regions in this order: the 2 MB ROM
// space, internal RAM (4 KB), external RAM (8 KB), BRAM (128 KB), video memory (16 KB).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "debugger/console_answer.h"

constexpr std::size_t CODE_DATA_LOG_SIZE = 0x200000 + 0x1000 + 0x2000 + 0x20000 + 0x4000;
// Offsets of the regions in the log (and its file).
constexpr std::size_t LOG_ROM = 0, LOG_INTERNAL_RAM = 0x200000, LOG_EXTERNAL_RAM = LOG_INTERNAL_RAM + 0x1000,
                      LOG_BRAM = LOG_EXTERNAL_RAM + 0x2000, LOG_VIDEO_RAM = LOG_BRAM + 0x20000;

// Logging on or off; the flags stay when it stops, and add up when it starts again.
void set_code_data_log(bool on);
bool code_data_log_on();
// Whether the log holds anything: it has been on or a file was merged into it.
bool code_data_log_kept();
void clear_code_data_log();
// The whole log, CODE_DATA_LOG_SIZE bytes (empty until kept).
const uint8_t* code_data_log();

// Writes the log's file; merges an earlier one into the log, so that the logs of several
// sessions add up (false, and nothing merged, for a file that is not a whole log).
bool save_code_data_log(const char* name);
bool merge_code_data_log(const char* name);

// The flags of the byte that logical address a shows now (0 where no logged region shows
// there).
uint8_t log_flags_at(uint16_t a);
// A byte the log knows as data only: read (by the CPU or the blitter), never fetched.
bool logged_as_data_only(uint16_t a);

// The console's `coverage`: per symbol range (from each symbol to the next, the last to
// the end of its 8 KB bank) the bytes executed (fetched as opcode or operand) out of its
// size, as {"ranges": [{"symbol", "address", "size", "executed"}]} and a text table.
// A symbol at a logical address of internal or external RAM (whose keys the ROM's
// first banks share) counts the bytes that ran in either place.
ConsoleAnswer coverage_answer();
