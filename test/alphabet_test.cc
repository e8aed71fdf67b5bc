#include "passgen/passwords/alphabet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace passgen {
namespace {

TEST(Alphabet, OnlyTheTopFourByteValuesAreRejected) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(is_accepted(static_cast<std::uint8_t>(byte)), byte < 252) << "byte " << byte;
  }
}

// What every mapping path must produce: the accepted bytes' characters, in
// order, written by the plainest code there is.
std::string expected_mapping(const std::vector<std::uint8_t>& in) {
  std::string chars;
  for (const std::uint8_t byte : in) {
    if (byte < 252) {
      chars += pass[byte % 63];
    }
  }
  return chars;
}

std::string mapped(const MappingPath& path, const std::vector<std::uint8_t>& in) {
  std::string out(in.size() + mapping_overrun, '\0');
  const std::size_t count = path.map(in, out.data());
  out.resize(count);
  return out;
}

// The vector paths handle whole lanes and hand the rest on, so every byte
// value is tried in every position of a lane, and every length around the
// lane widths.
TEST(MappingPaths, EveryPathMapsEveryByteValueInEveryPosition) {
  std::vector<std::uint8_t> all(256 + 64);
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i] = static_cast<std::uint8_t>(i);
  }
  for (const MappingPath& path : mapping_paths()) {
    for (std::size_t shift = 0; shift < 64; ++shift) {
      const std::vector<std::uint8_t> in(all.begin() + static_cast<std::ptrdiff_t>(shift),
                                         all.begin() + static_cast<std::ptrdiff_t>(shift + 256));
      ASSERT_EQ(mapped(path, in), expected_mapping(in)) << path.name << ", shifted by " << shift;
    }
  }
}

TEST(MappingPaths, EveryPathAgreesWithThePortableOneOnRandomBlocks) {
  std::mt19937_64 engine(2023);
  const auto& portable = mapping_paths().front();
  ASSERT_EQ(portable.name, "portable");
  for (int block = 0; block < 200; ++block) {
    std::vector<std::uint8_t> in(engine() % 300);
    for (std::uint8_t& byte : in) {
      // Every other block is heavy with rejected bytes, to try masks with
      // many bits set.
      const auto value = static_cast<std::uint8_t>(engine());
      byte = block % 2 == 0 || value < 128 ? value : static_cast<std::uint8_t>(252 + value % 4);
    }
    const std::string expected = mapped(portable, in);
    ASSERT_EQ(expected, expected_mapping(in));
    for (const MappingPath& path : mapping_paths()) {
      ASSERT_EQ(mapped(path, in), expected) << path.name << ", block " << block;
    }
  }
  std::cout << "paths compared on this machine:";
  for (const MappingPath& path : mapping_paths()) {
    std::cout << ' ' << path.name;
  }
  std::cout << '\n';
}

}  // namespace
}  // namespace passgen
