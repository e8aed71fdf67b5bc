#include "passgen/passphrases/passphrase_parsing.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

bool small_letter(char c) { return c >= 'a' && c <= 'z'; }
bool capital(char c) { return c >= 'A' && c <= 'Z'; }

std::string lower_first(std::string_view text) {
  std::string lowered(text);
  lowered[0] = static_cast<char>(lowered[0] - 'A' + 'a');
  return lowered;
}

// The words in the forms the case allows, as a set of texts: membership
// and prefixes, by binary search over the list in byte order.
class Forms {
 public:
  Forms(const WordList& words, WordCase word_case) : words_(words), case_(word_case) {}

  [[nodiscard]] bool contains(std::string_view text) const {
    if (text.empty()) {
      return false;
    }
    const bool as_listed = case_ != WordCase::title || !small_letter(text[0]);
    return (as_listed && listed(text)) ||
           (case_ != WordCase::lower && capital(text[0]) && listed(lower_first(text)));
  }

  // Whether some form begins with `text`; if so, one such form.
  [[nodiscard]] std::optional<std::string> beginning(std::string_view text) const {
    std::vector<std::string> tried{std::string(text)};
    if (!text.empty() && capital(text[0])) {
      tried.push_back(lower_first(text));
    }
    for (const std::string& start : tried) {
      const std::size_t rank = rank_of(start);
      if (rank == words_.size()) {
        continue;
      }
      const std::string_view word = words_[words_.by_rank(rank)];
      for (const std::string& form : forms_of(word)) {
        if (form.starts_with(text)) {
          return form;
        }
      }
    }
    return std::nullopt;
  }

  // Every form of the word with this index.
  [[nodiscard]] std::vector<std::string> forms_of(std::string_view word) const {
    std::vector<std::string> forms;
    if (case_ != WordCase::title) {
      forms.emplace_back(word);
    }
    if (case_ != WordCase::lower && (case_ == WordCase::title || small_letter(word[0]))) {
      forms.push_back(title_form(word));
    }
    return forms;
  }

  [[nodiscard]] bool listed(std::string_view text) const {
    const std::size_t rank = rank_of(text);
    return rank < words_.size() && words_[words_.by_rank(rank)] == text;
  }

  // Whether a listed word begins with a capital.
  [[nodiscard]] bool any_capital() const {
    const std::size_t rank = rank_of("A");
    return rank < words_.size() && capital(words_[words_.by_rank(rank)][0]);
  }

 private:
  // The rank of the first word not before `text` in byte order.
  [[nodiscard]] std::size_t rank_of(std::string_view text) const {
    std::size_t low = 0;
    std::size_t high = words_.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (words_[words_.by_rank(middle)] < text) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }
  const WordList& words_;
  WordCase case_;
};

// Where a run of the automaton is: within a word (the prefix read so far;
// empty right after a separator) or within a fixed separator of several
// characters (how many of them are read, in digits after a mark no word
// holds).
using State = std::string;
constexpr char separator_mark = '\x01';

bool in_separator(const State& state) { return !state.empty() && state[0] == separator_mark; }

// A move on one character: the state it leads to, and whether a word
// ended right before that character.
struct Move {
  State to;
  bool word_ended = false;
};

class Automaton {
 public:
  Automaton(const PassphraseStyle& style, const Forms& forms) : style_(style), forms_(forms) {}

  // Whether `c` may begin what follows a word.
  [[nodiscard]] bool opens_gap(char c) const {
    if (!style_.separator_set.empty()) {
      return style_.separator_set.find(c) != std::string::npos;
    }
    return style_.separator.empty() || style_.separator[0] == c;
  }

  [[nodiscard]] std::vector<Move> moves(const State& state, char c) const {
    std::vector<Move> moves;
    if (in_separator(state)) {
      const std::size_t read = separator_read(state);
      if (style_.separator[read] == c) {
        moves.push_back({after_separator(read + 1), false});
      }
      return moves;
    }
    State longer = state + c;
    if (forms_.beginning(longer)) {
      moves.push_back({std::move(longer), false});
    }
    if (forms_.contains(state) && opens_gap(c)) {
      if (!style_.separator_set.empty()) {
        moves.push_back({"", true});
      } else if (style_.separator.empty()) {
        if (forms_.beginning(std::string(1, c))) {
          moves.push_back({std::string(1, c), true});
        }
      } else {
        moves.push_back({after_separator(1), true});
      }
    }
    return moves;
  }

  // What completes a run in `state` into a whole passphrase.
  [[nodiscard]] std::string completion(const State& state) const {
    if (in_separator(state)) {
      return style_.separator.substr(separator_read(state)) + *forms_.beginning("");
    }
    return forms_.beginning(state)->substr(state.size());
  }

 private:
  [[nodiscard]] State after_separator(std::size_t read) const {
    if (read == style_.separator.size()) {
      return "";
    }
    return separator_mark + std::to_string(read);
  }
  static std::size_t separator_read(const State& state) {
    return static_cast<std::size_t>(std::stoul(state.substr(1)));
  }

  const PassphraseStyle& style_;
  const Forms& forms_;
};

// A pair of runs over the same text, and how it was reached.
struct Pair {
  State one;
  State other;
  std::size_t parent = 0;  // index of the pair before, for all but the first
  char c = 0;              // the character that led here
  bool one_ended = false;  // whether a word ended right before `c`
  bool other_ended = false;
};

// The text a run writes split into its words and separators, each quoted.
std::string choices(std::string_view text, const std::vector<std::size_t>& ends,
                    const PassphraseStyle& style) {
  std::string shown;
  std::size_t start = 0;
  const auto piece = [&](std::size_t from, std::size_t to) {
    shown += (shown.empty() ? "'" : " '") + visible_excerpt(text.substr(from, to - from)) + "'";
  };
  for (const std::size_t end : ends) {
    piece(start, end);
    const std::size_t gap = style.separator_set.empty() ? style.separator.size() : 1;
    if (gap > 0) {
      piece(end, end + gap);
    }
    start = end + gap;
  }
  piece(start, text.size());
  return shown;
}

std::string two_ways(const std::vector<Pair>& pairs, std::size_t last, const std::string& tail,
                     const std::string& seed_text, std::size_t seed_end,
                     const PassphraseStyle& style) {
  std::vector<const Pair*> path;  // from the last pair back to the first
  for (std::size_t at = last; at != 0; at = pairs[at].parent) {
    path.push_back(&pairs[at]);
  }
  std::reverse(path.begin(), path.end());
  std::string text = seed_text;
  std::vector<std::size_t> one_ends;
  std::vector<std::size_t> other_ends{seed_end};
  for (const Pair* step : path) {
    if (step->one_ended) {
      one_ends.push_back(text.size());
    }
    if (step->other_ended) {
      other_ends.push_back(text.size());
    }
    text += step->c;
  }
  text += tail;
  return "these settings write '" + visible_excerpt(text) +
         "' two ways: " + choices(text, one_ends, style) + ", and " +
         choices(text, other_ends, style) + "; passgen makes each passphrase one way only";
}

// From where a word `form` has ended after `end` characters and a longer
// one goes on: follows both runs until they meet or end together.
std::optional<std::string> follow(const Automaton& automaton, const Forms& forms,
                                  const std::string& form, std::size_t end,
                                  const std::vector<Move>& first, const PassphraseStyle& style,
                                  std::size_t& budget) {
  const std::string seed_text = form.substr(0, end + 1);
  std::vector<Pair> pairs{{first[0].to, first[1].to}};
  std::unordered_set<std::string> seen;
  std::deque<std::size_t> queue{0};
  const auto settle = [&](std::size_t at) -> std::optional<std::string> {
    const Pair& pair = pairs[at];
    if (pair.one == pair.other) {
      return two_ways(pairs, at, automaton.completion(pair.one), seed_text, end, style);
    }
    if (!in_separator(pair.one) && !in_separator(pair.other) && forms.contains(pair.one) &&
        forms.contains(pair.other)) {
      return two_ways(pairs, at, "", seed_text, end, style);
    }
    return std::nullopt;
  };
  if (auto found = settle(0)) {
    return found;
  }
  while (!queue.empty()) {
    const std::size_t at = queue.front();
    queue.pop_front();
    for (int code = ' '; code <= '~'; ++code) {
      const char c = static_cast<char>(code);
      const std::vector<Move> ones = automaton.moves(pairs[at].one, c);
      if (ones.empty()) {
        continue;
      }
      for (const Move& other : automaton.moves(pairs[at].other, c)) {
        for (const Move& one : ones) {
          if (!seen.insert(one.to + '\0' + other.to).second) {
            continue;
          }
          if (budget-- == 0) {
            return "passgen cannot tell within " + std::to_string(most_pairs) +
                   " steps whether these settings write some passphrase two ways; "
                   "choose another separator";
          }
          pairs.push_back({one.to, other.to, at, c, one.word_ended, other.word_ended});
          if (auto found = settle(pairs.size() - 1)) {
            return found;
          }
          queue.push_back(pairs.size() - 1);
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_two_ways(const PassphraseStyle& style) {
  const WordList& words = style.words;
  const Forms forms(words, style.word_case);
  // A word and its title form listed apart write the same text under
  // title case; capitals are rare in lists, so look for them first.
  if (style.word_case != WordCase::lower && forms.any_capital()) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::string_view word = words[i];
      const std::string title = title_form(word);
      if (title != word && forms.listed(title)) {
        return "these settings write '" + visible_excerpt(title) + "' two ways: as '" +
               visible_excerpt(word) + "' in title case and as '" + visible_excerpt(title) +
               "'; passgen makes each passphrase one way only";
      }
    }
  }
  const Automaton automaton(style, forms);
  std::size_t budget = most_pairs;
  // Runs part only where a word may end and a longer one goes on with a
  // character that opens a gap; separators hold no letter, so a word's
  // case does not move those characters. Only the words holding one are
  // looked at: for the built-in lists and separators, four words or none.
  const std::string_view text = words.text();
  const bool every_character = style.separator_set.empty() && style.separator.empty();
  std::string openers =
      style.separator_set.empty() ? style.separator.substr(0, 1) : style.separator_set;
  // One opener (the usual separator) is found with memchr, a set byte by
  // byte.
  const auto next_opener = [&](std::size_t from) {
    return openers.size() == 1 ? text.find(openers[0], from) : text.find_first_of(openers, from);
  };
  // Mostly no word holds an opener at all, and the list's facts tell.
  const bool openers_held =
      std::ranges::any_of(openers, [&](char c) { return words.facts().characters().contains(c); });
  std::size_t at = every_character ? 0 : openers_held ? next_opener(0) : text.size();
  while (at < text.size()) {
    const std::size_t start =
        text.rfind('\n', at) == std::string_view::npos ? 0 : text.rfind('\n', at) + 1;
    const std::size_t stop = text.find('\n', at);
    const std::string_view word = text.substr(start, stop - start);
    for (const std::string& form : forms.forms_of(word)) {
      for (std::size_t end = 1; end < form.size(); ++end) {
        if (!automaton.opens_gap(form[end]) || !forms.contains(form.substr(0, end))) {
          continue;
        }
        // The word form[0, end) may end here, and `form` goes on.
        const std::vector<Move> moves = automaton.moves(form.substr(0, end), form[end]);
        if (moves.size() < 2) {
          continue;
        }
        if (auto found = follow(automaton, forms, form, end, moves, style, budget)) {
          return found;
        }
      }
    }
    at = every_character ? stop + 1 : next_opener(stop);
  }
  return std::nullopt;
}

}  // namespace passgen
