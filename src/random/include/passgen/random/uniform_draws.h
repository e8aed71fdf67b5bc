#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "passgen/base/wipe.h"
#include "passgen/numbers/natural.h"
#include "passgen/random/random_pool.h"

namespace passgen {

// A number below `count` (1 to 2^32 - 1), every one exactly equally likely.
std::uint32_t draw_below(RandomPool& pool, std::uint32_t count);

// Numbers below small counts, each exactly equally likely, for drawing
// many in a row: one byte for a count up to 256, two up to 65536, read
// straight from the pool's block rather than copied out one at a time.
// While it lives, nothing else may draw from the pool.
class SmallDraws {
 public:
  explicit SmallDraws(RandomPool& pool) : pool_(pool) {}
  ~SmallDraws() { pool_.consume(used_); }
  SmallDraws(const SmallDraws&) = delete;
  SmallDraws& operator=(const SmallDraws&) = delete;

  // A number below `count` (1 to 2^32 - 1).
  std::uint32_t below(std::uint32_t count);

 private:
  RandomPool& pool_;
  std::span<const std::uint8_t> bytes_;  // peeked; the first used_ are used
  std::size_t used_ = 0;
};

// Sets `index` to a number below `total` (not 0), every one exactly equally
// likely; `bytes` is scratch for the bytes it is made of, wiped after use.
void draw_index(RandomPool& pool, const Natural& total, Natural& index,
                SecretVector<std::uint8_t>& bytes);

// Whether drawing candidates until one qualifies is the quicker way to an
// exactly uniform choice, when 2^log2_share of them qualify, than drawing
// an index below the exact count and building the one with that index.
// The share comes from exact counts; only this choice, never a draw, uses
// floating point.
bool retrying_pays(double log2_share);

}  // namespace passgen
