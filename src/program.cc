#include "passgen/program.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "passgen/dialogue.h"
#include "passgen/failure.h"
#include "passgen/passphrases.h"
#include "passgen/password_lines.h"
#include "passgen/password_maker.h"
#include "passgen/random_pool.h"
#include "passgen/strength.h"

namespace passgen {

namespace {

void write_lines(OutputBuffer& out, std::span<const std::string_view> lines) {
  for (const std::string_view line : lines) {
    out.write(line);
    out.end_line();
  }
}

// Standard error gets the lines in one write, unbuffered; if it fails too,
// there is nobody left to tell.
void report(const Console& console, std::span<const std::string_view> lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text.append(line).append(console.output_options.line_end);
  }
  try {
    console.errors.write(text);
  } catch (const Failure&) {
  }
}

int usage_error(const Console& console, const std::string& problem) {
  const std::string line = "passgen: " + problem;
  report(console, std::initializer_list<std::string_view>{line, try_help});
  return status_usage;
}

void state_strength(const Console& console, double bits) {
  const std::string line = "passgen: " + format_bits(bits);
  report(console, std::initializer_list<std::string_view>{line});
}

// Why the settings allow no length beyond `lengths.longest`.
std::string limit_of(const Command& command, LengthRange lengths) {
  std::string longest = std::to_string(lengths.longest);
  if (!command.words && lengths.longest == command.policy.max_length &&
      command.policy.max_length < longest_length) {
    return longest + " (the rules' maxlength)";
  }
  if (!command.words && command.policy.constrained() && lengths.longest == longest_built_whole) {
    return longest + " (the most for a password built whole)";
  }
  return longest;
}

// The maker for the command, ready for lengths up to `longest`.
std::unique_ptr<PasswordMaker> make_maker(const Command& command, RandomPool& pool,
                                          std::uint32_t longest) {
  if (command.words) {
    return std::make_unique<Passphrases>(pool, command.separator);
  }
  return make_character_maker(pool, command.policy, longest);
}

int write_passwords(const Command& command, const Console& console, OutputBuffer& out,
                    PasswordMaker& maker) {
  const LengthRange lengths = maker.lengths();
  std::uint32_t length = 0;
  if (command.bits) {
    const std::optional<std::uint32_t> shortest = maker.length_for_bits(*command.bits);
    if (!shortest) {
      return usage_error(console, "no length up to " + limit_of(command, lengths) + " reaches " +
                                      std::to_string(*command.bits) + " bits");
    }
    length = *shortest;
  } else {
    if (!lengths.contains(command.length)) {
      return usage_error(
          console, "invalid " + std::string(command.words ? "word count" : "length") + " '" +
                       std::to_string(command.length) + "': the settings allow " +
                       std::to_string(lengths.shortest) + " to " + limit_of(command, lengths) +
                       (command.words ? " words" : " characters"));
    }
    length = static_cast<std::uint32_t>(command.length);
  }
  if (command.verbose) {
    state_strength(console, maker.bits(length));
  }
  write_password_lines(length, static_cast<std::uint32_t>(command.count), maker, out);
  out.flush();
  return status_done;
}

int run(const Command& command, const Console& console, OutputBuffer& out, ByteSource& random) {
  switch (command.action) {
    case Command::Action::help:
      write_lines(out, help_lines());
      break;
    case Command::Action::version:
      write_lines(out, version_lines());
      break;
    case Command::Action::usage_error:
      return usage_error(console, command.problem);
    case Command::Action::passwords:
    case Command::Action::dialogue: {
      RandomPool pool(random);
      if (!pool.allocated()) {
        return out_of_memory(console);
      }
      // A length given on the command line is the longest that will be
      // asked for; the dialogue and --bits may ask for any.
      const bool one_length = command.action == Command::Action::passwords && !command.bits;
      const std::unique_ptr<PasswordMaker> maker = make_maker(
          command, pool,
          one_length ? std::min(static_cast<std::uint32_t>(command.length), longest_built_whole)
                     : longest_built_whole);
      const LengthRange lengths = maker->lengths();
      if (lengths.empty()) {
        return usage_error(console, "no password meets these settings at any length up to " +
                                        limit_of(command, lengths));
      }
      if (command.action == Command::Action::passwords) {
        return write_passwords(command, console, out, *maker);
      }
      // Before each read that may wait, drop the random bytes drawn ahead:
      // the process may be copied while it waits (a cloned or restored
      // virtual machine), and every copy would answer from the same bytes.
      InputBuffer in(console.input, out, [&pool] { pool.discard_unused(); });
      if (!in.allocated()) {
        return out_of_memory(console);
      }
      const auto announce = [&](std::int32_t length) {
        state_strength(console, maker->bits(static_cast<std::uint32_t>(length)));
      };
      run_dialogue(in, out, *maker,
                   command.verbose ? std::function<void(std::int32_t)>(announce) : nullptr);
      break;
    }
  }
  out.flush();
  return status_done;
}

// What is still buffered was finished before the failure: a password cut
// short by it has been taken back. After a failed write the buffer is
// empty, so this writes nothing.
void flush_finished_lines(OutputBuffer& out) {
  try {
    out.flush();
  } catch (const Failure&) {
  }
}

}  // namespace

int out_of_memory(const Console& console) {
  // Put together on the stack: there may be no memory for a string.
  constexpr std::string_view message = "passgen: out of memory";
  std::array<char, 32> line{};
  const std::string_view end = console.output_options.line_end.substr(0, 2);
  std::copy(message.begin(), message.end(), line.begin());
  std::copy(end.begin(), end.end(), line.begin() + message.size());
  try {
    console.errors.write(std::span(line.data(), message.size() + end.size()));
  } catch (...) {  // NOLINT(bugprone-empty-catch): nobody is left to tell
  }
  return status_failed;
}

int run_program(const Command& command, const Console& console, ByteSource& random) {
  OutputBuffer out(console.output, console.output_options);
  if (!out.allocated()) {
    return out_of_memory(console);
  }
  try {
    return run(command, console, out, random);
  } catch (const Failure& failure) {
    flush_finished_lines(out);
    const std::string problem = std::string("passgen: ") + failure.what();
    report(console, std::initializer_list<std::string_view>{problem});
    return status_failed;
  } catch (const std::bad_alloc&) {
    flush_finished_lines(out);
    return out_of_memory(console);
  }
}

int run_command_line(std::span<const char* const> arguments, const Console& console,
                     ByteSource& random) {
  try {
    return run_program(parse_command_line(arguments), console, random);
  } catch (const std::bad_alloc&) {
    return out_of_memory(console);
  }
}

}  // namespace passgen
