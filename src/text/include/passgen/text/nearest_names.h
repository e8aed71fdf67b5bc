#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace passgen {

// The number of single-character insertions, deletions, substitutions and
// swaps of two neighbours that turn `a` into `b` (the optimal string
// alignment distance), or `most` + 1 where it is larger than `most`.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t most);

// The names of `names` closest to `typed`, in their order there, if the
// closest is at most `most` edits away and nearer than half of `typed`:
// a guess further off would mislead more often than it helps. Empty when
// none is that near.
std::vector<std::string_view> nearest_names(std::string_view typed,
                                            std::span<const std::string_view> names,
                                            std::size_t most);

}  // namespace passgen
