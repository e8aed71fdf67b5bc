#include "passgen/console/dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "passgen/console/password_lines.h"

namespace passgen {
namespace {

using testing::ChunkReader;
using testing::CyclicBytes;
using testing::StringSink;

struct Conversation {
  std::string output;
  std::vector<std::string> seen_at_read;
  int writes;
};

// Every random byte is 0, so every password is a row of 'A's.
Conversation talk(std::vector<std::string> input_chunks, const PasswordPolicy& policy = {},
                  const std::function<void(std::int32_t)>& before_password = {}) {
  CyclicBytes random({0});
  StringSink sink;
  ChunkReader reader(std::move(input_chunks), sink);
  OutputBuffer out(sink, {});
  InputBuffer in(reader, out);
  RandomPool pool(random);
  UniformDraws draws(pool);
  const auto maker = make_character_maker(draws, policy);
  run_dialogue(in, out, *maker, before_password);
  return {sink.text, reader.seen_at_read, sink.writes};
}

std::string banner() {
  std::string text;
  for (const std::string_view line : banner_lines) {
    text.append(line).append("\n");
  }
  return text + "\n\n";
}

const std::string P(prompt);
const std::string E = std::string(invalid_length) + "\n";
std::string password(std::size_t length) {
  return std::string(password_label) + std::string(length, 'A') + "\n";
}

TEST(Dialogue, AnswersEachInputAsExpected) {
  const struct {
    std::string name;
    std::string input;
    std::string after_banner;
  } cases[] = {
      {"no input", "", P + "\n"},
      {"one length", "8\n", P + password(8) + P + "\n"},
      {"zero, then a length", "0\n5\n", P + E + P + password(5) + P + "\n"},
      {"every length below one is refused", "-3\n-1\n4\n",
       P + E + P + E + P + password(4) + P + "\n"},
      {"blanks and empty lines first", "   \n\n 7\n", P + password(7) + P + "\n"},
      {"plus sign", "+5\n", P + password(5) + P + "\n"},
      {"two lengths on one line", "3 4\n", P + password(3) + P + password(4) + P + "\n"},
      {"Windows line ends", "2\r\n1\r\n", P + password(2) + P + password(1) + P + "\n"},
      {"no line end at the end", "5", P + password(5) + P + "\n"},
      {"a word, with the rest of its line", "abc 7 8\n2\n", P + E + P + password(2) + P + "\n"},
      {"a lone sign", "-\n+ 3\n1\n", P + E + P + E + P + password(1) + P + "\n"},
      {"NUL bytes", std::string("\0\0\n3\n", 5), P + E + P + password(3) + P + "\n"},
      {"non-ASCII", "\xC3\xA9\n3\n", P + E + P + password(3) + P + "\n"},
      {"beyond 32 bits", "99999999999\n-99999999999\n2147483648\n1\n",
       P + E + P + E + P + E + P + password(1) + P + "\n"},
      {"digits, then letters", "12abc\n", P + password(12) + P + E + P + "\n"},
      {"a word at the very end", "abc", P + E + P + "\n"},
      {"a megabyte line of junk", std::string(3'000'000, 'x') + "\n4\n",
       P + E + P + password(4) + P + "\n"},
      {"a megabyte number", std::string(3'000'000, '7') + "\n4\n",
       P + E + P + password(4) + P + "\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(talk({c.input}).output, banner() + c.after_banner) << c.name;
  }
}

TEST(Dialogue, LengthsTheSettingsCannotServeGetTheRangeAndAnotherPrompt) {
  PasswordPolicy three_to_five;
  three_to_five.allowed = CharSet::of("A");
  three_to_five.min_length = 3;
  three_to_five.max_length = 5;
  const std::string R = "Invalid length, choose one from 3 to 5\n";
  const struct {
    std::string input;
    std::string after_banner;
  } cases[] = {
      {"2\n4\n", P + R + P + password(4) + P + "\n"},
      {"6 3 5\n", P + R + P + password(3) + P + password(5) + P + "\n"},
      // Zero, negatives and words keep their own line.
      {"0\n-4\nx\n3\n", P + E + P + E + P + E + P + password(3) + P + "\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(talk({c.input}, three_to_five).output, banner() + c.after_banner) << c.input;
  }
}

TEST(Dialogue, CallsItsHookBeforeEachPassword) {
  std::vector<std::int32_t> lengths;
  talk({"3\n0\n7\n"}, {}, [&](std::int32_t length) { lengths.push_back(length); });
  EXPECT_EQ(lengths, (std::vector<std::int32_t>{3, 7}));
}

TEST(Dialogue, EverythingIsVisibleWheneverItWaitsForInput) {
  const Conversation run = talk({"8\n", "0\n", "2\n"});
  EXPECT_EQ(run.seen_at_read, (std::vector<std::string>{
                                  banner() + P,
                                  banner() + P + password(8) + P,
                                  banner() + P + password(8) + P + E + P,
                                  banner() + P + password(8) + P + E + P + password(2) + P,
                              }));
}

TEST(Dialogue, ABatchOfRequestsTakesAFewWritesNotTwoEach) {
  std::string input;
  for (int i = 0; i < 1000; ++i) {
    input += "16\n";
  }
  const Conversation run = talk({input});
  EXPECT_LE(run.writes, 4);
  EXPECT_GT(run.output.size(), 1000 * password(16).size());
}

}  // namespace
}  // namespace passgen
