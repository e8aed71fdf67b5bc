#include "passgen/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace passgen {

namespace {

constexpr std::string_view help[] = {
    "Usage: passgen",
    "       passgen LENGTH [COUNT]",
    "Print random passwords made of the 63 characters A-Z, a-z, 0-9 and !.",
    "",
    "With no arguments, passgen asks for a password length again and again and",
    "answers each with a password of that length, until its input ends.",
    "With LENGTH, it writes COUNT passwords (one if COUNT is left out) of LENGTH",
    "characters, each alone on its line, and reads no input. LENGTH and COUNT",
    "are whole numbers from 1 to 2147483647.",
    "",
    "Every character comes from the operating system's secure random generator,",
    "each of the 63 equally likely: log2(63), about 5.98 bits a character.",
    "  12 characters   about  72 bits",
    "  16 characters   about  95 bits",
    "  20 characters   about 119 bits",
    "  24 characters   about 143 bits",
    "",
    "Options:",
    "  -h, --help      show this help and exit",
    "  -V, --version   show the version and exit",
    "",
    "Exit status: 0 on success, 1 if standard input or output or the random",
    "generator failed, 2 if the command line was wrong.",
};

constexpr std::string_view version[] = {
    "passgen " PASSGEN_VERSION,
    "Free software under the MIT License; it comes with no warranty.",
};

// A whole decimal number from 1 to 2147483647, digits only: no sign, no
// blanks, nothing after the digits.
std::optional<std::int32_t> parse_operand(std::string_view text) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

Command with_action(Command::Action action) {
  Command command;
  command.action = action;
  return command;
}

Command usage_error(std::string problem) {
  Command command = with_action(Command::Action::usage_error);
  command.problem = std::move(problem);
  return command;
}

}  // namespace

Command parse_command_line(std::span<const char* const> arguments) {
  // getopt_long moves operands behind the options in the array it is given,
  // so it gets a copy; the strings themselves are not changed.
  std::vector<char*> args;
  for (const char* argument : arguments) {
    args.push_back(const_cast<char*>(argument));  // NOLINT(*-const-cast): see above
  }
  args.push_back(nullptr);
  const int count = static_cast<int>(arguments.size());

  static constexpr std::array<option, 3> long_options = {{
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  }};
  // getopt keeps its place in globals of the C library: 0 starts it afresh,
  // and it reports errors here rather than on standard error by itself.
  optind = 0;
  opterr = 0;
  // Options take effect in order, as in other GNU tools: --help ends the
  // parse at once, a bad option before it is reported instead.
  for (int option = 0;
       (option = getopt_long(count, args.data(), "hV", long_options.data(), nullptr)) != -1;) {
    switch (option) {
      case 'h':
        return with_action(Command::Action::help);
      case 'V':
        return with_action(Command::Action::version);
      default: {
        // A long option is named by its whole argument; a short one may sit
        // in a cluster such as -hx, so it is named by its letter.
        const std::string_view element = optind > 0 ? args[optind - 1] : "";
        const std::string name = element.starts_with("--")
                                     ? std::string(element)
                                     : std::string("-") + static_cast<char>(optopt);
        return usage_error("invalid option '" + name + "'");
      }
    }
  }

  const std::span<char* const> operands(args.data() + optind, args.data() + count);
  if (operands.empty()) {
    return {};
  }
  if (operands.size() > 2) {
    return usage_error("extra operand '" + std::string(operands[2]) + "'");
  }
  constexpr std::string_view range = "': a whole number from 1 to 2147483647 is expected";
  const std::optional<std::int32_t> length = parse_operand(operands[0]);
  if (!length) {
    return usage_error("invalid length '" + std::string(operands[0]) + std::string(range));
  }
  std::optional<std::int32_t> copies = 1;
  if (operands.size() == 2) {
    copies = parse_operand(operands[1]);
    if (!copies) {
      return usage_error("invalid count '" + std::string(operands[1]) + std::string(range));
    }
  }
  Command command = with_action(Command::Action::passwords);
  command.length = *length;
  command.count = *copies;
  return command;
}

std::span<const std::string_view> help_lines() { return help; }
std::span<const std::string_view> version_lines() { return version; }

}  // namespace passgen
