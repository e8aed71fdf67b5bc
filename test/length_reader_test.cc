/*
 * Checks how read_length splits text into numbers, bad answers and the end of input. The table
 * test calls it repeatedly on one buffer until something other than a number comes back, so the
 * last entry of each expected list is bad or end. A separate test spreads one number over several
 * reads.
 */
#include "passgen/console/length_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fakes.h"

namespace passgen {

// GoogleTest finds this by argument-dependent lookup, so it must stay in LengthAnswer's own
// namespace, outside the unnamed one.
void PrintTo(const LengthAnswer& answer, std::ostream* os) {
  // Indexed by the enumerator's value, so the order must match that of Kind.
  constexpr const char* names[] = {"number", "not_a_number", "end_of_input"};
  *os << names[static_cast<int>(answer.kind)];
  if (answer.kind == LengthAnswer::Kind::number) {
    *os << '(' << answer.value << ')';
  }
}

namespace {

using testing::ChunkReader;
using testing::StringSink;
using Kind = LengthAnswer::Kind;

constexpr LengthAnswer number(std::int32_t value) { return {Kind::number, value}; }
constexpr LengthAnswer bad{Kind::not_a_number};
constexpr LengthAnswer end{Kind::end_of_input};

// Answers read from `input` up to the end or the first bad one; a bad
// answer consumes nothing that follows it, so reading on would repeat it.
std::vector<LengthAnswer> answers(const std::string& input) {
  StringSink sink;
  OutputBuffer out(sink, {});
  ChunkReader reader({input}, sink);
  InputBuffer in(reader, out);
  std::vector<LengthAnswer> result;
  do {
    // "12abc" gives number(12) first; the next call starts at 'a' and gives bad, which ends the
    // loop.
    result.push_back(read_length(in));
  } while (result.back().kind == Kind::number);
  return result;
}

TEST(ReadLength, Table) {
  const struct {
    std::string input;
    std::vector<LengthAnswer> expected;
  } cases[] = {
      {"", {end}},
      {" \t\r\n\v\f", {end}},
      {"8\n", {number(8), end}},
      {"   \n\n 7", {number(7), end}},
      {"3 4\n", {number(3), number(4), end}},
      {"6\r\n2\r\n", {number(6), number(2), end}},
      {"+5", {number(5), end}},
      {"-3", {number(-3), end}},
      {"-0 007", {number(0), number(7), end}},
      {"2147483647", {number(2147483647), end}},
      {"-2147483648", {number(-2147483647 - 1), end}},
      {"2147483648", {bad}},
      {"-2147483649", {bad}},
      {"99999999999", {bad}},
      {"-99999999999", {bad}},
      {std::string(3'000'000, '9'), {bad}},
      {"12abc", {number(12), bad}},
      {"5-", {number(5), bad}},
      {"abc", {bad}},
      {"+", {bad}},
      {"- 5", {bad}},
      {"+-1", {bad}},
      {"1.5", {number(1), bad}},
      {std::string("\0"
                   "3",
                   2),
       {bad}},
      {"\xC3\xA9", {bad}},
  };
  for (const auto& c : cases) {
    // One input has three million digits, so a failure message quotes only the first 20
    // characters.
    EXPECT_EQ(answers(c.input), c.expected) << "input: " << c.input.substr(0, 20);
  }
}

TEST(ReadLength, NumbersSplitAcrossReadsAreWhole) {
  StringSink sink;
  OutputBuffer out(sink, {});
  // The value has to survive two refills: 1, then 123, then 1234.
  ChunkReader reader({" 1", "23", "4\n"}, sink);
  InputBuffer in(reader, out);
  EXPECT_EQ(read_length(in), number(1234));
}

}  // namespace
}  // namespace passgen
