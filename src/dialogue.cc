#include "passgen/dialogue.h"

#include <cstdint>
#include <optional>

#include "passgen/length_reader.h"

namespace passgen {

namespace {

void write_banner(OutputBuffer& out) {
  for (const std::string_view line : banner_lines) {
    out.write(line);
    out.end_line();
  }
  out.end_line();
  out.end_line();
}

// Prompts until a positive length comes; nothing at the end of input.
std::optional<std::int32_t> ask_length(InputBuffer& in, OutputBuffer& out) {
  for (;;) {
    out.write(prompt);
    const LengthAnswer answer = read_length(in);
    switch (answer.kind) {
      case LengthAnswer::Kind::end_of_input:
        return std::nullopt;
      case LengthAnswer::Kind::number:
        if (answer.value > 0) {
          return answer.value;
        }
        break;
      case LengthAnswer::Kind::not_a_number:
        // What follows on the line belongs to the bad answer; reading on
        // from it would turn one mistake into a screenful of errors.
        in.skip_line();
        break;
    }
    out.write(invalid_length);
    out.end_line();
  }
}

}  // namespace

void run_dialogue(InputBuffer& in, OutputBuffer& out, PasswordGenerator& generator) {
  write_banner(out);
  while (const std::optional<std::int32_t> passlen = ask_length(in, out)) {
    GPW(*passlen, generator, out);
  }
  // The input ended after a prompt: end its line, so that whatever the
  // terminal shows next starts on a line of its own.
  out.end_line();
  out.flush();
}

}  // namespace passgen
