#include "passgen/passwords/alphabet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace passgen {
namespace {

// What every mapping path must produce: the characters of the numbers
// below 63, in order, cut from each three bytes by the plainest code there
// is.
std::string expected_mapping(const std::vector<std::uint8_t>& in) {
  std::string chars;
  for (std::size_t i = 0; i + 3 <= in.size(); i += 3) {
    const unsigned group = unsigned{in[i]} << 16U | unsigned{in[i + 1]} << 8U | in[i + 2];
    for (const unsigned n : {group >> 18U, group >> 12U & 63U, group >> 6U & 63U, group & 63U}) {
      if (n < 63) {
        chars += pass[n];
      }
    }
  }
  return chars;
}

std::string mapped(const MappingPath& path, const std::vector<std::uint8_t>& in) {
  std::string out(in.size() / 3 * 4 + mapping_overrun, '\0');
  const std::size_t count = path.map(in, out.data());
  out.resize(count);
  return out;
}

TEST(MappingPaths, SixBitsMakeACharacterAndSixtyThreeIsSkipped) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::string chars;
  } cases[] = {
      {{0x00, 0x00, 0x00}, "AAAA"}, {{0x04, 0x20, 0xC4}, "BCDE"},  // 1, 2, 3, 4
      {{0x69, 0xA6, 0xFF}, "aab"},                                 // 26, 26, 27, 63
      {{0xD3, 0x5D, 0xB7}, "0123"},                                // 52 to 55
      {{0xFB, 0xEF, 0xBE}, "!!!!"},                                // 62 four times
      {{0xFC, 0x00, 0x3F}, "AA"},                                  // 63, 0, 0, 63
      {{0xFF, 0xFF, 0xFF}, ""},                                    // 63 four times
      {{0x00, 0x00}, ""},                                          // not a whole group
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expected_mapping(c.bytes), c.chars);
    for (const MappingPath& path : mapping_paths()) {
      EXPECT_EQ(mapped(path, c.bytes), c.chars) << path.name;
    }
  }
}

// The vector paths handle whole lanes and hand the rest on, so every 6-bit
// number is tried in every position of a lane, and every length around the
// lane widths.
TEST(MappingPaths, EveryPathMapsEveryNumberInEveryPosition) {
  // The numbers 0 to 63 four times over, packed into bytes.
  std::vector<std::uint8_t> all;
  for (unsigned n = 0; n < 256; n += 4) {
    const unsigned group =
        (n % 64) << 18U | ((n + 1) % 64) << 12U | ((n + 2) % 64) << 6U | ((n + 3) % 64);
    all.insert(all.end(),
               {static_cast<std::uint8_t>(group >> 16U), static_cast<std::uint8_t>(group >> 8U),
                static_cast<std::uint8_t>(group)});
  }
  all.insert(all.end(), all.begin(), all.end());
  for (const MappingPath& path : mapping_paths()) {
    for (std::size_t shift = 0; shift < 96; shift += 3) {
      for (const std::size_t size :
           {std::size_t{0}, std::size_t{3}, std::size_t{12}, std::size_t{15}, std::size_t{24},
            std::size_t{27}, std::size_t{48}, std::size_t{63}, std::size_t{66}, all.size() / 2}) {
        const std::vector<std::uint8_t> in(all.begin() + static_cast<std::ptrdiff_t>(shift),
                                           all.begin() + static_cast<std::ptrdiff_t>(shift + size));
        ASSERT_EQ(mapped(path, in), expected_mapping(in))
            << path.name << ", from " << shift << ", " << size << " bytes";
      }
    }
  }
}

TEST(MappingPaths, EveryPathAgreesWithThePortableOneOnRandomBlocks) {
  std::mt19937_64 engine(2023);
  const auto& portable = mapping_paths().front();
  ASSERT_EQ(portable.name, "portable");
  for (int block = 0; block < 200; ++block) {
    std::vector<std::uint8_t> in(engine() % 100 * 3);
    for (std::uint8_t& byte : in) {
      // Every other block is heavy with skipped numbers (all bits set),
      // to try masks with many bits set.
      const auto value = static_cast<std::uint8_t>(engine());
      byte = block % 2 == 0 || value < 128 ? value : 0xFF;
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
