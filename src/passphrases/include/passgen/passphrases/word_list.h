#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "passgen/rules/char_set.h"

namespace passgen {

// What a list's words are made of, worked out once: at build time for the
// built-in lists, while reading for a file. Passphrase settings check
// these instead of going over every word at each start.
struct WordFacts {
  CharSet firsts;  // that begin some word
  CharSet rests;   // that stand after the first character of some word
  std::size_t shortest = 0;
  std::size_t longest = 0;

  [[nodiscard]] constexpr CharSet characters() const { return firsts | rests; }
  constexpr bool operator==(const WordFacts&) const = default;
};

// The facts of words each followed by a line feed.
constexpr WordFacts facts_of(std::string_view text) {
  WordFacts facts;
  facts.shortest = text.size();
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\n') {
      facts.shortest = std::min(facts.shortest, at - start);
      facts.longest = std::max(facts.longest, at - start);
      start = at + 1;
    } else if (at == start) {
      facts.firsts.insert(c);
    } else {
      facts.rests.insert(c);
    }
  }
  return facts;
}

// A list of distinct words for passphrases: one of the two compiled in, or
// one read from a file. Copies share the words, which never change.
class WordList {
 public:
  // The EFF large word list (Electronic Frontier Foundation, 2016, under
  // CC BY 3.0 US): 7776 English words of 3 to 9 letters, sorted, chosen to
  // be easy to type and tell apart. Four hold a hyphen; no word begins
  // another.
  static WordList large();
  // The EFF short word list (the first of its two short lists): 1296
  // words of 3 to 5 letters, for sites that cap the length; one holds a
  // hyphen, and no word begins another.
  static WordList short_list();

  // Words in byte order given as `text`, each followed by a line feed,
  // where each starts, with one entry past the end, and their facts; text
  // and starts must outlive the list.
  constexpr WordList(std::string_view text, std::span<const std::uint32_t> starts, WordFacts facts)
      : text_(text), starts_(starts), facts_(facts) {}

  [[nodiscard]] std::size_t size() const { return starts_.size() - 1; }
  [[nodiscard]] std::string_view operator[](std::size_t index) const {
    return text_.substr(starts_[index], starts_[index + 1] - starts_[index] - 1);
  }
  // The words one a line, each line ended by a line feed.
  [[nodiscard]] std::string_view text() const { return text_; }
  [[nodiscard]] std::size_t longest() const { return facts_.longest; }
  [[nodiscard]] std::size_t shortest() const { return facts_.shortest; }
  [[nodiscard]] const WordFacts& facts() const { return facts_; }
  // The index of the word that comes `rank`th in byte order.
  [[nodiscard]] std::size_t by_rank(std::size_t rank) const {
    return order_.empty() ? rank : order_[rank];
  }

  bool operator==(const WordList& other) const { return text_ == other.text_; }

 private:
  friend struct WordListReader;

  WordList() = default;

  // A list read from a file owns its words; the built-in ones need not.
  std::shared_ptr<const std::string> owned_text_;
  std::shared_ptr<const std::vector<std::uint32_t>> owned_starts_;
  std::shared_ptr<const std::vector<std::uint32_t>> owned_order_;
  std::string_view text_;
  std::span<const std::uint32_t> starts_;
  std::span<const std::uint32_t> order_;  // empty when the words are sorted
  WordFacts facts_;
};

// Why a word file is not a word list: the line (from 1; 0 for the file as
// a whole) and what is wrong with it.
struct WordListError {
  std::size_t line = 0;
  std::string message;
};

// The most words and bytes a word file may hold.
inline constexpr std::size_t most_words = std::size_t{1} << 20U;
inline constexpr std::size_t largest_word_file = std::size_t{16} * 1024 * 1024;
inline constexpr std::size_t longest_word = 64;

// Reads a word file: ASCII text, after an optional UTF-8 byte order mark,
// one word a line, or dice digits (1 to 6), blanks or a tab and a word, as
// published dice lists have them. Line ends are LF or CR LF, the last one
// optional; blanks at the end of a line are ignored, empty lines skipped.
// A word is printable ASCII without blanks, 1 to 64 characters; the list
// must hold 2 to 2^20 of them, none twice.
std::variant<WordList, WordListError> read_word_list(std::string text);

}  // namespace passgen
