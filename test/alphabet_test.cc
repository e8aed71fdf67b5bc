#include "passgen/alphabet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace passgen {
namespace {

TEST(Alphabet, EveryAcceptedByteSelectsItsResidueModulo63) {
  for (unsigned byte = 0; byte < accepted_byte_limit; ++byte) {
    EXPECT_EQ(char_for(static_cast<std::uint8_t>(byte)), pass[byte % 63]) << "byte " << byte;
  }
}

TEST(Alphabet, OnlyTheTopFourByteValuesAreRejected) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(is_accepted(static_cast<std::uint8_t>(byte)), byte < 252) << "byte " << byte;
  }
}

// map_bytes has a vector path for whole lanes of 16 and a scalar path for
// the rest of each group of 64; every byte value must come out the same in
// every position, and every rejected byte must be marked in its group's
// word and no other, for every length.
TEST(Alphabet, MapBytesAgreesWithCharForInEveryPositionAndLength) {
  for (std::size_t count = 0; count <= 200; ++count) {
    for (unsigned first = 0; first < 256; first += 7) {
      std::vector<std::uint8_t> in(count);
      std::array<std::uint64_t, 4> expected_rejected{};
      for (std::size_t i = 0; i < count; ++i) {
        in[i] = static_cast<std::uint8_t>(first + i * 5);
        expected_rejected[i / 64] |= std::uint64_t{is_accepted(in[i]) ? 0U : 1U} << (i % 64);
      }
      std::vector<char> out(count);
      std::array<std::uint64_t, 4> rejected{};
      map_bytes(in, out.data(), rejected);

      ASSERT_EQ(rejected, expected_rejected) << "count " << count;
      for (std::size_t i = 0; i < count; ++i) {
        if (is_accepted(in[i])) {
          ASSERT_EQ(out[i], char_for(in[i])) << "byte " << unsigned{in[i]} << " at " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace passgen
