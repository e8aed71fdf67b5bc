/*
 * Works out a word list of short syllables during compilation: a beginning, then a vowel with or
 * without an ending, or a vowel pair. The syllables are counted first, because the array sizes
 * must be constants, then generated, sorted and joined into one text with a line feed after each.
 * Offsets into that text mark where each one begins.
 */
#include "passgen/passphrases/syllables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace passgen {

namespace {

constexpr std::array<std::string_view, 20> beginnings = {"b", "c", "d", "f", "g", "h",  "j",
                                                         "k", "l", "m", "n", "p", "qu", "r",
                                                         "s", "t", "v", "w", "y", "z"};
constexpr std::array<std::string_view, 5> vowels = {"a", "e", "i", "o", "u"};
constexpr std::array<std::string_view, 4> vowel_pairs = {"ai", "ea", "oo", "ou"};
constexpr std::array<std::string_view, 3> endings = {"n", "r", "s"};

struct Syllable {
  std::array<char, 4> letters{};
  std::size_t size = 0;

  // The longest syllables, such as quan, fill all four letters; at() would stop the compilation at
  // a fifth.
  constexpr void append(std::string_view part) {
    for (const char c : part) {
      letters.at(size++) = c;
    }
  }
  [[nodiscard]] constexpr std::string_view text() const { return {letters.data(), size}; }
};

// After qu, a u would double it, and a vowel pair makes a mouthful.
constexpr bool plain(std::string_view beginning) { return beginning != "qu"; }

// A plain beginning gives 5 * (1 + 3) + 4 = 24 syllables and qu gives 4 * 4 = 16, so 19 * 24 + 16
// = 472. The loops that fill the table must follow the same rule: one syllable too many fails to
// compile, one too few leaves an empty entry.
constexpr std::size_t syllable_count = [] {
  std::size_t count = 0;
  for (const std::string_view beginning : beginnings) {
    const std::size_t single = plain(beginning) ? vowels.size() : vowels.size() - 1;
    count += single * (1 + endings.size()) + (plain(beginning) ? vowel_pairs.size() : 0);
  }
  return count;
}();

constexpr std::array<Syllable, syllable_count> sorted_syllables = [] {
  std::array<Syllable, syllable_count> all{};
  std::size_t at = 0;
  const auto add = [&](std::string_view a, std::string_view b, std::string_view c) {
    all.at(at).append(a);
    all.at(at).append(b);
    all.at(at).append(c);
    ++at;
  };
  for (const std::string_view beginning : beginnings) {
    for (const std::string_view vowel : vowels) {
      if (!plain(beginning) && vowel == "u") {
        continue;
      }
      add(beginning, vowel, "");
      for (const std::string_view ending : endings) {
        add(beginning, vowel, ending);
      }
    }
    if (plain(beginning)) {
      for (const std::string_view pair : vowel_pairs) {
        add(beginning, pair, "");
      }
    }
  }
  // The loops add ban before bai, so their order is not yet sorted.
  std::sort(all.begin(), all.end(),
            [](const Syllable& a, const Syllable& b) { return a.text() < b.text(); });
  return all;
}();

constexpr std::size_t text_size = [] {
  std::size_t size = 0;
  for (const Syllable& syllable : sorted_syllables) {
    size += syllable.size + 1;
  }
  return size;
}();

constexpr std::array<char, text_size> text = [] {
  std::array<char, text_size> all{};
  std::size_t at = 0;
  for (const Syllable& syllable : sorted_syllables) {
    for (const char c : syllable.text()) {
      all.at(at++) = c;
    }
    all.at(at++) = '\n';
  }
  return all;
}();

// Syllable i ends just before the line feed at starts[i + 1] - 1: ba, bai and ban start at 0, 3
// and 7. The extra last entry is the text's size, which gives the last syllable its end.
constexpr std::array<std::uint32_t, syllable_count + 1> starts = [] {
  std::array<std::uint32_t, syllable_count + 1> all{};
  std::uint32_t at = 0;
  for (std::size_t i = 0; i < syllable_count; ++i) {
    all.at(i) = at;
    at += static_cast<std::uint32_t>(sorted_syllables.at(i).size + 1);
  }
  all.at(syllable_count) = at;
  return all;
}();

constexpr std::string_view table_text(text.data(), text.size());
constexpr WordFacts table_facts = facts_of(table_text);
static_assert(syllable_count == 472 && table_facts.shortest == 2 && table_facts.longest == 4);

}  // namespace

WordList syllables() { return {table_text, starts, table_facts}; }

}  // namespace passgen
