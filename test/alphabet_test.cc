#include "passgen/alphabet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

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

// map_bytes has a vector path for whole lanes and a scalar path for the
// rest; every byte value must come out the same in every position of a
// group, for every group length.
TEST(Alphabet, MapBytesAgreesWithCharForInEveryPositionAndLength) {
  for (std::size_t count = 0; count <= map_group_size; ++count) {
    for (unsigned first = 0; first < 256; first += 7) {
      std::array<std::uint8_t, map_group_size> in{};
      std::uint64_t expected_rejected = 0;
      for (std::size_t i = 0; i < count; ++i) {
        in[i] = static_cast<std::uint8_t>(first + i * 5);
        expected_rejected |= std::uint64_t{!is_accepted(in[i])} << i;
      }
      std::array<char, map_group_size> out{};
      const std::uint64_t rejected = map_bytes(in.data(), out.data(), count);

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
