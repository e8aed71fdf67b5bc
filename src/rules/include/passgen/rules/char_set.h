#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace passgen {

// A set of printable ASCII characters, space to '~': everything a password
// may hold. Other bytes are never members.
class CharSet {
 public:
  constexpr CharSet() = default;

  // The printable characters of `chars`; anything else is left out.
  static constexpr CharSet of(std::string_view chars) {
    CharSet set;
    for (const char c : chars) {
      set.insert(c);
    }
    return set;
  }

  // The same for a long text, such as a word list: marking each byte in a
  // table and reading the table once is a few times quicker than testing
  // and inserting each.
  static CharSet in_text(std::string_view text) {
    std::array<bool, 256> seen{};
    for (const char c : text) {
      seen[static_cast<unsigned char>(c)] = true;
    }
    CharSet set;
    for (char c = ' '; c <= '~'; ++c) {
      if (seen[static_cast<unsigned char>(c)]) {
        set.insert(c);
      }
    }
    return set;
  }

  static constexpr CharSet range(char first, char last) {
    CharSet set;
    for (char c = first; c <= last; ++c) {
      set.insert(c);
    }
    return set;
  }

  static constexpr bool printable(char c) { return c >= ' ' && c <= '~'; }

  constexpr void insert(char c) {
    if (printable(c)) {
      word(c) |= bit(c);
    }
  }

  [[nodiscard]] constexpr bool contains(char c) const {
    return printable(c) && (word(c) & bit(c)) != 0;
  }
  [[nodiscard]] constexpr std::size_t size() const {
    return static_cast<std::size_t>(std::popcount(low_)) +
           static_cast<std::size_t>(std::popcount(high_));
  }
  [[nodiscard]] constexpr bool empty() const { return (low_ | high_) == 0; }
  [[nodiscard]] constexpr bool subset_of(CharSet other) const {
    return (low_ & ~other.low_) == 0 && (high_ & ~other.high_) == 0;
  }

  constexpr CharSet operator|(CharSet other) const {
    return {low_ | other.low_, high_ | other.high_};
  }
  constexpr CharSet operator&(CharSet other) const {
    return {low_ & other.low_, high_ & other.high_};
  }
  // The members of this set that are not in `other`.
  constexpr CharSet operator-(CharSet other) const {
    return {low_ & ~other.low_, high_ & ~other.high_};
  }
  constexpr bool operator==(const CharSet&) const = default;

  // The members in ASCII order.
  [[nodiscard]] std::string characters() const {
    std::string text;
    for (char c = ' '; c <= '~'; ++c) {
      if (contains(c)) {
        text += c;
      }
    }
    return text;
  }

 private:
  constexpr CharSet(std::uint64_t low, std::uint64_t high) : low_(low), high_(high) {}

  static constexpr std::uint64_t bit(char c) { return std::uint64_t{1} << (c % 64); }
  constexpr std::uint64_t& word(char c) { return c < 64 ? low_ : high_; }
  [[nodiscard]] constexpr std::uint64_t word(char c) const { return c < 64 ? low_ : high_; }

  std::uint64_t low_ = 0;   // characters 0 to 63
  std::uint64_t high_ = 0;  // characters 64 to 127
};

// The classes that options and rules name.
namespace classes {
inline constexpr CharSet upper = CharSet::range('A', 'Z');
inline constexpr CharSet lower = CharSet::range('a', 'z');
inline constexpr CharSet digit = CharSet::range('0', '9');
// The 32 ASCII punctuation characters: printable, neither letter, digit
// nor space.
inline constexpr CharSet punctuation = CharSet::range('!', '~') - upper - lower - digit;
inline constexpr CharSet special = punctuation | CharSet::of(" ");
inline constexpr CharSet printable = CharSet::range(' ', '~');
}  // namespace classes

// `pass`: the characters a password is made of when no option chooses
// others, in the order a random byte selects them: position k is chosen by
// the bytes equal to k modulo 63.
inline constexpr std::string_view pass =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!";

}  // namespace passgen
