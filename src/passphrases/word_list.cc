#include "passgen/passphrases/word_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <optional>
#include <utility>

#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool dice_digit(char c) { return c >= '1' && c <= '6'; }

// One line of a word file, without its line end: the word it holds (empty
// for an empty line), or what is wrong with it.
std::variant<std::string_view, std::string> word_of_line(std::string_view line) {
  while (!line.empty() && blank(line.back())) {
    line.remove_suffix(1);
  }
  const std::size_t digits = std::find_if_not(line.begin(), line.end(), dice_digit) - line.begin();
  if (digits > 0 && digits < line.size() && blank(line[digits])) {
    // Dice digits, then either blanks or one tab.
    std::size_t at = digits;
    if (line[at] == '\t') {
      ++at;
    } else {
      while (at < line.size() && line[at] == ' ') {
        ++at;
      }
    }
    line.remove_prefix(at);
  }
  const bool printable =
      std::all_of(line.begin(), line.end(), [](char c) { return c > ' ' && c <= '~'; });
  if (!printable || line.size() > longest_word) {
    std::string problem = "'";
    problem += visible_excerpt(line);
    problem += "' is not a word: printable ASCII without blanks, 1 to " +
               std::to_string(longest_word) + " characters, is expected";
    return problem;
  }
  return line;
}

}  // namespace

// Builds a list from a file's text; a friend of WordList.
struct WordListReader {
  static std::variant<WordList, WordListError> read(std::string text);
  // The words of a file that holds nothing but words, each ended by a line
  // feed, as published lists mostly do: then the file's text is the list's
  // own, kept as it is. Empty if the file holds anything else.
  static std::optional<WordList> read_plain(std::string& text);
  static std::variant<WordList, WordListError> read_lines(std::string_view text);
  // Sorts the words if they are not, and refuses any given twice.
  static std::optional<WordListError> order(WordList& list, std::span<const std::uint32_t> lines);
};

std::variant<WordList, WordListError> WordListReader::read(std::string text) {
  if (auto plain = read_plain(text)) {
    if (auto problem = order(*plain, {})) {
      return *std::move(problem);
    }
    return *std::move(plain);
  }
  return read_lines(text);
}

std::optional<WordList> WordListReader::read_plain(std::string& text) {
  if (text.empty() || text.size() > largest_word_file || text.back() != '\n') {
    return std::nullopt;
  }
  auto starts = std::make_shared<std::vector<std::uint32_t>>();
  std::vector<std::uint32_t>& at = *starts;
  at.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  // Which characters begin a word and which stand in one after its
  // first: marked byte by byte, gathered into sets once.
  std::array<bool, 256> first{};
  std::array<bool, 256> rest{};
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* word = begin; word != end;) {
    const auto* const line_end = static_cast<const char*>(std::memchr(word, '\n', end - word));
    const auto size = static_cast<std::size_t>(line_end - word);
    if (size == 0 || size > longest_word) {
      return std::nullopt;
    }
    first[static_cast<unsigned char>(*word)] = true;
    for (const char* c = word + 1; c != line_end; ++c) {
      rest[static_cast<unsigned char>(*c)] = true;
    }
    at.push_back(static_cast<std::uint32_t>(word - begin));
    word = line_end + 1;
  }
  if (at.size() < 2 || at.size() > most_words) {
    return std::nullopt;
  }
  at.push_back(static_cast<std::uint32_t>(text.size()));
  WordFacts facts;
  facts.shortest = longest_word;
  for (std::size_t i = 0; i + 1 < at.size(); ++i) {
    facts.shortest = std::min<std::size_t>(facts.shortest, at[i + 1] - at[i] - 1);
    facts.longest = std::max<std::size_t>(facts.longest, at[i + 1] - at[i] - 1);
  }
  for (std::size_t c = 0; c < first.size(); ++c) {
    // Blanks, dice digits before a tab, CR LF: read line by line.
    if ((first[c] || rest[c]) && (c <= ' ' || c > '~')) {
      return std::nullopt;
    }
    if (first[c]) {
      facts.firsts.insert(static_cast<char>(c));
    }
    if (rest[c]) {
      facts.rests.insert(static_cast<char>(c));
    }
  }
  WordList list;
  auto owned = std::make_shared<const std::string>(std::move(text));
  list.text_ = *owned;
  list.starts_ = at;
  list.facts_ = facts;
  list.owned_text_ = std::move(owned);
  list.owned_starts_ = std::move(starts);
  return list;
}

std::variant<WordList, WordListError> WordListReader::read_lines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  // Room for every line at once: growing step by step would touch and
  // copy several times the memory.
  const auto most_lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  auto words = std::make_shared<std::string>();
  words->reserve(text.size() + 1);
  auto starts = std::make_shared<std::vector<std::uint32_t>>();
  starts->reserve(std::min(most_lines, most_words) + 1);
  std::vector<std::uint32_t> lines;  // where each word was found
  lines.reserve(std::min(most_lines, most_words));
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    // A plain loop: lines are short, and memchr's setup would cost more.
    const auto* const line_end = std::find(text.begin(), text.end(), '\n');
    const bool ended = line_end != text.end();
    std::string_view line = text.substr(0, static_cast<std::size_t>(line_end - text.begin()));
    text.remove_prefix(line.size() + (ended ? 1 : 0));
    // CR LF ends a line, and so does a CR at the very end (its LF lost).
    if ((ended || text.empty()) && line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    const auto word = word_of_line(line);
    if (const auto* problem = std::get_if<std::string>(&word)) {
      return WordListError{line_number, *problem};
    }
    const std::string_view found = std::get<std::string_view>(word);
    if (found.empty()) {
      continue;
    }
    if (starts->size() == most_words) {
      return WordListError{line_number, "more than " + std::to_string(most_words) + " words"};
    }
    starts->push_back(static_cast<std::uint32_t>(words->size()));
    words->append(found).push_back('\n');
    lines.push_back(static_cast<std::uint32_t>(line_number));
  }
  if (starts->size() < 2) {
    return WordListError{0, "fewer than two words"};
  }
  starts->push_back(static_cast<std::uint32_t>(words->size()));

  WordList list;
  list.text_ = *words;
  list.starts_ = *starts;
  list.facts_ = facts_of(list.text_);
  list.owned_text_ = std::move(words);
  list.owned_starts_ = std::move(starts);
  if (auto problem = order(list, lines)) {
    return *std::move(problem);
  }
  return list;
}

std::optional<WordListError> WordListReader::order(WordList& list,
                                                   std::span<const std::uint32_t> lines) {
  // Lists are mostly published sorted: then, in strictly increasing order,
  // no word is there twice and no order need be kept.
  const std::size_t count = list.size();
  bool increasing = true;
  const std::string_view text = list.text_;
  for (std::size_t i = 1; i < count && increasing; ++i) {
    // Byte by byte up to the first that differs, mostly the first few; a
    // line feed ends a word, and is below every character of one.
    std::size_t a = list.starts_[i - 1];
    std::size_t b = list.starts_[i];
    while (text[a] == text[b] && text[a] != '\n') {
      ++a;
      ++b;
    }
    increasing = static_cast<unsigned char>(text[a]) < static_cast<unsigned char>(text[b]);
  }
  if (increasing) {
    return std::nullopt;
  }
  auto order = std::make_shared<std::vector<std::uint32_t>>(count);
  std::iota(order->begin(), order->end(), 0U);
  std::sort(order->begin(), order->end(),
            [&list](std::uint32_t a, std::uint32_t b) { return list[a] < list[b]; });
  // Without line numbers, word i is on line i + 1.
  const auto line_of = [&lines](std::uint32_t word) -> std::size_t {
    return lines.empty() ? std::size_t{word} + 1 : lines[word];
  };
  for (std::size_t i = 1; i < count; ++i) {
    const std::uint32_t a = (*order)[i - 1];
    const std::uint32_t b = (*order)[i];
    if (list[a] == list[b]) {
      std::string problem = "'";
      problem += list[a];
      problem += "' is given twice (first on line " +
                 std::to_string(std::min(line_of(a), line_of(b))) + ")";
      return WordListError{std::max(line_of(a), line_of(b)), problem};
    }
  }
  list.order_ = *order;
  list.owned_order_ = std::move(order);
  return std::nullopt;
}

std::variant<WordList, WordListError> read_word_list(std::string text) {
  return WordListReader::read(std::move(text));
}

}  // namespace passgen
