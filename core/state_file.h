// Save states: CPU position, register file, RAM and, with BRAM enabled, all of BRAM.
#pragma once
#include <cstddef>

// File layout (little-endian fields, no padding): magic, cycle_counter, line_count, pc,
// the 128 registers, internal RAM 000h-3FFh, external RAM; V01 adds bram_bank and BRAM.
constexpr std::size_t STATE_MAGIC_SIZE = 17;
constexpr std::size_t STATE_V00_SIZE = 9367;
constexpr std::size_t STATE_V01_SIZE = 140440;
constexpr std::size_t STATE_INTERNAL_RAM_BYTES = 1024;
extern const char STATE_MAGIC_V00[];  // "Zentrix Save V00*", no terminator in the file
extern const char STATE_MAGIC_V01[];

class StagedFile;

// name is changed in place: any extension becomes ".zxs". capacity is its buffer size.
// The file is replaced whole or not at all.
bool save_state(char* name, std::size_t capacity);
// That change of the name alone; false for a name not terminated within capacity.
bool state_file_name(char* name, std::size_t capacity);
// The same state written into a staged file that the caller puts in place
// (core/file_io.h), with other outputs.
bool stage_state(char* name, std::size_t capacity, StagedFile& file);
// False when the file cannot be opened, is neither version or is shorter than its
// version's size; the machine is then left as it was.
bool load_state(const char* name);
