#include "passgen/program.h"

#include <span>
#include <string>
#include <string_view>

#include "passgen/dialogue.h"
#include "passgen/failure.h"
#include "passgen/generator.h"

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

int run(const Command& command, const Console& console, OutputBuffer& out, ByteSource& random) {
  switch (command.action) {
    case Command::Action::help:
      write_lines(out, help_lines());
      break;
    case Command::Action::version:
      write_lines(out, version_lines());
      break;
    case Command::Action::usage_error: {
      const std::string problem = "passgen: " + command.problem;
      report(console, std::initializer_list<std::string_view>{problem, try_help});
      return status_usage;
    }
    case Command::Action::passwords: {
      PasswordGenerator generator(random);
      write_password_lines(command.length, command.count, generator, out);
      break;
    }
    case Command::Action::dialogue: {
      PasswordGenerator generator(random);
      // Before each read that may wait, drop the random bytes drawn ahead:
      // the process may be copied while it waits (a cloned or restored
      // virtual machine), and every copy would answer from the same bytes.
      InputBuffer in(console.input, out, [&generator] { generator.forget_unused(); });
      run_dialogue(in, out, generator);
      break;
    }
  }
  out.flush();
  return status_done;
}

}  // namespace

int run_program(const Command& command, const Console& console, ByteSource& random) {
  OutputBuffer out(console.output, console.output_options);
  try {
    return run(command, console, out, random);
  } catch (const Failure& failure) {
    // What is still buffered was finished before the failure: a password
    // that failed half-way never got into the buffer. After a failed write
    // the buffer is empty, so this writes nothing.
    try {
      out.flush();
    } catch (const Failure&) {
    }
    const std::string problem = std::string("passgen: ") + failure.what();
    report(console, std::initializer_list<std::string_view>{problem});
    return status_failed;
  }
}

}  // namespace passgen
