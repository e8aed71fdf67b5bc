#include "passgen/text/nearest_names.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace passgen {
namespace {

TEST(EditDistance, CountsEachKindOfEditOnce) {
  const struct {
    std::string_view a, b;
    std::size_t distance;
  } cases[] = {
      {"", "", 0},
      {"symbols", "symbols", 0},
      {"sybmols", "symbols", 1},  // neighbours swapped
      {"lenght", "length", 1},
      {"symbol", "symbols", 1},    // one left out
      {"symbolss", "symbols", 1},  // one too many
      {"simbols", "symbols", 1},   // one changed
      {"ca", "abc", 3},            // a swap is not followed by an insertion
      {"words", "site", 3},        // beyond the limit: the limit + 1
      {"x", "separator-set", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edit_distance(c.a, c.b, 2), std::min<std::size_t>(c.distance, 3))
        << c.a << " " << c.b;
    EXPECT_EQ(edit_distance(c.b, c.a, 2), std::min<std::size_t>(c.distance, 3))
        << c.b << " " << c.a;
  }
}

TEST(NearestNames, OffersTheClosestWithinTheLimitTiesInOrder) {
  const std::vector<std::string_view> names = {"symbols", "site", "sites-file", "size", "words"};
  const struct {
    std::string_view typed;
    std::vector<std::string_view> nearest;
  } cases[] = {
      {"sybmols", {"symbols"}},
      {"sitee", {"site"}},
      {"sixe", {"site", "size"}},  // a tie: both, in the table's order
      {"sites-fil", {"sites-file"}},
      {"word", {"words"}},
      {"colour", {}},  // nothing near
      {"sz", {}},      // two edits from "size", but as long as what was typed
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nearest_names(c.typed, names, 2), c.nearest) << c.typed;
  }
}

}  // namespace
}  // namespace passgen
