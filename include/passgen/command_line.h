#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace passgen {

// What the command line asks for.
struct Command {
  enum class Action {
    dialogue,     // no arguments: ask for lengths until the input ends
    passwords,    // LENGTH [COUNT]: that many passwords, one a line
    help,         // -h, --help
    version,      // -V, --version
    usage_error,  // anything else; `problem` says what
  };
  Action action = Action::dialogue;
  std::int32_t length = 0;  // for passwords
  std::int32_t count = 0;
  std::string problem;  // for usage_error: one line naming the argument

  bool operator==(const Command&) const = default;
};

// Reads the arguments (`arguments[0]` is the program's name) the way GNU
// tools do: options may come anywhere, `--` ends them, long options may be
// abbreviated. LENGTH and COUNT must be whole decimal numbers from 1 to
// 2147483647, digits only.
Command parse_command_line(std::span<const char* const> arguments);

// The texts of --help and --version, one entry a line.
std::span<const std::string_view> help_lines();
std::span<const std::string_view> version_lines();

// Follows a usage error's line.
inline constexpr std::string_view try_help = "Try 'passgen --help' for more information.";

}  // namespace passgen
