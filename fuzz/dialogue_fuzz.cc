// Runs the whole dialogue on arbitrary input and checks that it ends, that
// its output has only the allowed shape, and that it answers exactly as the
// rules say, worked out independently by transcript.h.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fakes.h"
#include "fuzz_checks.h"
#include "passgen/console/dialogue.h"
#include "passgen/passwords/password_maker.h"
#include "transcript.h"

namespace {

using fuzz::fail;

using passgen::testing::Answer;

// Fixed bytes that include rejected values, so skipping them is exercised too.
std::vector<std::uint8_t> random_pattern() {
  std::vector<std::uint8_t> bytes(251);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i * 149 + 7);
  }
  return bytes;
}

// Reads of uneven sizes, so numbers and lines are split between reads.
std::vector<std::string> split(std::string_view input) {
  constexpr std::size_t sizes[] = {1, 3, 7, 64, 1000};
  std::vector<std::string> chunks;
  for (std::size_t i = 0; !input.empty(); ++i) {
    const std::size_t size = std::min(sizes[i % std::size(sizes)], input.size());
    chunks.emplace_back(input.substr(0, size));
    input.remove_prefix(size);
  }
  return chunks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<Answer> expected = passgen::testing::expected_answers(input);
  std::size_t characters = 0;
  for (const Answer& answer : expected) {
    characters += answer.length;
  }
  if (characters > 1'000'000) {
    return -1;  // keeps each run short; libFuzzer drops the input
  }

  passgen::testing::StringSink sink;
  passgen::testing::ChunkReader reader(split(input), sink);
  passgen::OutputBuffer out(sink, {.flush_each_line = size % 2 == 1});
  passgen::InputBuffer in(reader, out);
  passgen::testing::CyclicBytes random(random_pattern());
  passgen::RandomPool pool(random);
  passgen::UniformDraws draws(pool);
  passgen::StreamedPasswords maker(draws, {});
  passgen::run_dialogue(in, out, maker);

  if (!reader.drained()) {
    fail("the dialogue ended before its input");
  }
  std::string problem;
  const auto answers = passgen::testing::read_transcript(sink.text, problem);
  if (!answers) {
    fail(problem.c_str());
  }
  if (*answers != expected) {
    fail("the answers differ from what the input calls for");
  }
  return 0;
}
