#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "passgen/config/config_files.h"
#include "passgen/handoff/clipboard.h"
#include "passgen/handoff/qr_code.h"
#include "passgen/program/command_line.h"
#include "passgen/random/byte_source.h"
#include "passgen/streams/input_buffer.h"
#include "passgen/streams/output_buffer.h"

namespace passgen {

// The streams the program talks through: the process's own, or fakes.
struct Console {
  ByteReader& input;
  ByteSink& output;
  ByteSink& errors;
  OutputBuffer::Options output_options;
  // Where --clip and --qr hand the password on; without them, those
  // options fail as the platform would without a clipboard or library.
  Clipboard* clipboard = nullptr;
  QrEncoder* qr_encoder = nullptr;
  // Where the config files are; none are read without it.
  const ConfigFiles* config_files = nullptr;
};

// Exit statuses.
inline constexpr int status_done = 0;
inline constexpr int status_failed = 1;  // a stream or the random source failed
inline constexpr int status_usage = 2;   // the command line was wrong

// Carries out `command` with random bytes from `random` and returns the exit
// status. A failure is reported as one line on `errors`, after the lines
// that were finished before it have gone out; so is running out of
// memory, with status 1.
int run_program(const Command& command, const Console& console, ByteSource& random);

// Reads the arguments and carries out what they ask for: all of main()
// but the wiring.
int run_command_line(std::span<const char* const> arguments, const Console& console,
                     ByteSource& random);

// What a front end's controls need to know of a setting, from the same
// code that makes the passwords rather than from its messages: the
// lengths it allows (characters, or words for passphrases), and the
// length and strength in bits of the passwords that running `arguments`
// makes (0 and 0 when it would make none, or waits for lengths).
struct SettingFacts {
  std::uint32_t shortest = 0;
  std::uint32_t longest = 0;
  std::uint32_t length = 0;
  double bits = 0;
};

// The facts of `arguments` (as run_command_line() takes them), or nothing
// when they are wrong or ask for no passwords.
std::optional<SettingFacts> setting_facts(std::span<const char* const> arguments);

// Writes "passgen: out of memory" on `errors` without allocating, and
// returns status 1.
int out_of_memory(const Console& console);

}  // namespace passgen
