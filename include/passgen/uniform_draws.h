#pragma once

#include <cstdint>

#include "passgen/natural.h"
#include "passgen/random_pool.h"
#include "passgen/wipe.h"

namespace passgen {

// A number below `count` (1 to 2^32 - 1), every one exactly equally likely.
std::uint32_t draw_below(RandomPool& pool, std::uint32_t count);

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
