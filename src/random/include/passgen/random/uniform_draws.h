#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "passgen/base/wipe.h"
#include "passgen/numbers/natural.h"
#include "passgen/numbers/wide_word.h"
#include "passgen/random/random_pool.h"

namespace passgen {

// Numbers below any count, every one exactly equally likely, that spend on
// average hardly more random bits than log2 of the count: a byte per
// number below 63 would spend a third more than the 5.98 bits it holds.
//
// It keeps a number `value` uniform below `range`, independent of
// everything handed out so far: bytes from the pool widen it, and a draw
// below `count` splits it into the number handed out and what is left for
// the next draw. Only when `value` falls in the last, incomplete multiple
// of the count are its bits spent without a result, and then the part of
// them still unknown is kept as well.
//
// What it keeps depends on no password yet but is as secret as one:
// forget() wipes it with the pool's bytes, before the program waits.
class UniformDraws {
 public:
  explicit UniformDraws(RandomPool& pool) : pool_(pool) {}
  ~UniformDraws() { wipe_kept(); }
  UniformDraws(const UniformDraws&) = delete;
  UniformDraws& operator=(const UniformDraws&) = delete;

  // The most a count may be.
  static constexpr std::uint64_t largest_count = std::uint64_t{1} << 32U;

  // A number below `count` (1 to largest_count). A count of 1 draws
  // nothing (nor does 0, which no caller asks for: 0 then, not a division
  // by zero).
  std::uint32_t below(std::uint64_t count) {
    if (count <= 1) {
      return 0;
    }
    if (range_ < count << least_ratio_bits) {
      fill_up();
    }
    // Fast path: 64-bit division, with the rare rejection in draw_rest().
    const std::uint64_t quotient = range_ / count;
    const std::uint64_t used = quotient * count;
    if (value_ < used) [[likely]] {
      const auto result = static_cast<std::uint32_t>(value_ % count);
      value_ /= count;
      range_ = quotient;
      return result;
    }
    return draw_again(count);
  }

  // Takes back `value`, a number uniform below `count` (2 to 65536) that is
  // independent of everything handed out, such as the part of a refused
  // candidate that its refusal says nothing about: its bits then serve
  // later draws.
  void give_back(std::uint32_t value, std::uint32_t count);

  // Sets `index` to a number below `total` (not 0), every one exactly
  // equally likely; `bytes` is scratch for the bytes it is made of, wiped
  // after use.
  void index_below(const Natural& total, Natural& index, SecretVector<std::uint8_t>& bytes);
  // The same for a total (not 0) that fits a machine word, as most
  // pronounceable passwords' counts do: no number of any size is built.
  std::uint64_t index_below(std::uint64_t total) { return word_below(total); }
#ifdef PASSGEN_WIDE_WORD
  WideWord index_below(WideWord total) { return word_below(total); }
#endif

  // The pool it draws its bytes from, for those who map bytes to
  // characters themselves.
  RandomPool& pool() { return pool_; }

  // Wipes and drops the bits kept and the pool's unused bytes: none of
  // them may answer a request after a wait, when the process may have been
  // copied.
  void forget();

 private:
  // Drawing below a count from a range at least 2^24 times as large ends
  // without a result at most once in 2^24 draws, and loses less than
  // 2^-23 bits to the rounding of the quotient. Widening goes on up to
  // 2^56, the most a count of 2^32 needs, so that small draws widen
  // seldom.
  static constexpr unsigned least_ratio_bits = 24;
  static constexpr std::uint64_t least_range = std::uint64_t{1} << 56U;

  void fill_up();
  // Takes the next eight bytes (fewer at the pool's end) ahead.
  void take_ahead();
  // `count` (1 to 8) whole bytes from those taken ahead, as a number.
  std::uint64_t whole_bytes(unsigned count);
  template <typename Word>
  Word word_below(Word total);
  std::uint32_t draw_again(std::uint64_t count);
  void wipe_kept();

  RandomPool& pool_;
  std::uint64_t value_ = 0;  // uniform below range_
  std::uint64_t range_ = 1;
  // Numbers given back, each stored as value + 2^16 * (count - 1).
  SecretVector<std::uint32_t> given_back_;
  // Up to eight bytes taken from the pool at once, lowest first: a draw
  // mostly needs one or two, and a call to the pool for each costs more
  // than the draw.
  std::uint64_t bytes_ = 0;
  unsigned bytes_left_ = 0;
};

// Numbers below one fixed count (1 to 2^32 - 1), drawn several at once: one
// draw below count^k, the largest power that fits a draw, makes k of
// them, its digits in base `count`: each of the count^k numbers is one
// string of k digits and each string one number, so the digits are
// independent and each uniform below the count. Each draw depends on the one before
// through what UniformDraws keeps, so fewer draws make a run of them
// quicker; digits left over serve the next call, and forget() wipes them.
class DigitDraws {
 public:
  DigitDraws(UniformDraws& draws, std::uint32_t count);
  ~DigitDraws() { forget(); }
  DigitDraws(const DigitDraws&) = delete;
  DigitDraws& operator=(const DigitDraws&) = delete;

  std::uint32_t next() {
    if (left_ == 0) [[unlikely]] {
      draw();
    }
    --left_;
    // 32-bit division: a good deal quicker than 64-bit on many processors.
    const std::uint32_t digit = pending_ % count_;
    pending_ /= count_;
    return digit;
  }

  void forget() {
    wipe(&pending_, sizeof pending_);
    left_ = 0;
  }

 private:
  void draw();

  UniformDraws& draws_;
  std::uint32_t count_;
  std::uint64_t power_ = 1;  // count_^per_draw_
  unsigned per_draw_ = 0;
  std::uint32_t pending_ = 0;  // left_ digits not handed out yet
  unsigned left_ = 0;
};

// Whether drawing candidates until one qualifies is the quicker way to an
// exactly uniform choice, when 2^log2_share of them qualify, than drawing
// an index below the exact count and building the one with that index.
// The share comes from exact counts; only this choice, never a draw, uses
// floating point.
bool retrying_pays(double log2_share);

}  // namespace passgen
