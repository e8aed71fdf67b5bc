#include "passgen/console/dialogue.h"

#include <cstdint>
#include <optional>

#include "passgen/console/length_reader.h"
#include "passgen/console/password_lines.h"
#include "passgen/console/scrub.h"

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

void write_line(OutputBuffer& out, std::string_view line) {
  out.write(line);
  out.end_line();
}

// Prompts until a length the maker can serve comes; nothing at the end of
// input.
std::optional<std::int32_t> ask_length(InputBuffer& in, OutputBuffer& out,
                                       const PasswordMaker& maker, const DialogueTexts& texts) {
  const LengthRange lengths = maker.lengths();
  for (;;) {
    out.write(texts.prompt);
    const LengthAnswer answer = read_length(in);
    switch (answer.kind) {
      case LengthAnswer::Kind::end_of_input:
        return std::nullopt;
      case LengthAnswer::Kind::number:
        if (lengths.contains(answer.value)) {
          // Settings may leave gaps in their range: a number of words
          // that no passphrase meeting them has, say.
          const auto why = maker.refusal(static_cast<std::uint32_t>(answer.value));
          if (!why) {
            return answer.value;
          }
          write_line(out, *why);
          continue;
        }
        if (answer.value > 0) {
          write_line(out, length_outside(lengths, texts));
          continue;
        }
        break;
      case LengthAnswer::Kind::not_a_number:
        // What follows on the line belongs to the bad answer; reading on
        // from it would turn one mistake into a screenful of errors.
        in.skip_line();
        break;
    }
    write_line(out, invalid_length);
  }
}

}  // namespace

std::string length_outside(LengthRange lengths, const DialogueTexts& texts) {
  return std::string(texts.outside) + ", choose one from " + std::to_string(lengths.shortest) +
         " to " + std::to_string(lengths.longest);
}

void run_dialogue(InputBuffer& in, OutputBuffer& out, PasswordMaker& maker,
                  const std::function<void(std::int32_t)>& before_password,
                  const DialogueTexts& texts) {
  write_banner(out);
  while (const std::optional<std::int32_t> passlen = ask_length(in, out, maker, texts)) {
    if (before_password) {
      before_password(*passlen);
    }
    GPW(*passlen, maker, out);
    // Making it may have left pieces of it in the frames below this one
    // and in registers. Before a read that may wait for a long time, and
    // not between answers read together, they are overwritten.
    if (!in.holds_answer()) {
      scrub_stack_and_registers();
    }
  }
  // The input ended after a prompt: end its line, so that whatever the
  // terminal shows next starts on a line of its own.
  out.end_line();
  out.flush();
}

}  // namespace passgen
