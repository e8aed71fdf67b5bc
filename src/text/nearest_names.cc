/*
 * Finds the names a mistyped text may have meant: a table of edit distances, filled row by row,
 * scores each name, and one pass keeps those tied for the smallest.
 */
#include "passgen/text/nearest_names.h"

#include <algorithm>

namespace passgen {

std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t most) {
  const std::size_t apart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  // Each edit changes the length by at most one, so a larger gap settles the answer without the
  // table.
  if (apart > most) {
    return most + 1;
  }
  // Three rows of the table: two back (for swaps), the last and this one.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> last(b.size() + 1);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    last[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + changed});
      // A swap counts once: "ab" to "ba" takes before[0] + 1 = 1, not two substitutions.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    // `last` moves to `before`, `row` to `last`, and the oldest row is left in `row` to be
    // overwritten.
    std::swap(before, last);
    std::swap(last, row);
  }
  return std::min(last[b.size()], most + 1);
}

std::vector<std::string_view> nearest_names(std::string_view typed,
                                            std::span<const std::string_view> names,
                                            std::size_t most) {
  std::vector<std::string_view> nearest;
  std::size_t best = most + 1;
  for (const std::string_view name : names) {
    const std::size_t distance = edit_distance(typed, name, most);
    if (distance < best) {
      best = distance;
      nearest.clear();
    }
    if (distance == best && distance <= most) {
      nearest.push_back(name);
    }
  }
  // A typed text of 4 bytes keeps names at distance 1 but not 2, since 2 * 2 >= 4.
  if (2 * best >= typed.size()) {
    nearest.clear();
  }
  return nearest;
}

}  // namespace passgen
