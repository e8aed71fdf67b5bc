#include "passgen/passphrases/passphrase_counts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <unordered_map>

#include "passgen/rules/password_counts.h"

namespace passgen {

namespace {

// How often the character at `at` comes in a row from there on.
std::uint32_t run_from(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] == text[at]) {
    ++end;
  }
  return static_cast<std::uint32_t>(end - at);
}

std::uint32_t longest_run(std::string_view text) {
  std::uint32_t longest = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::uint32_t run = run_from(text, at);
    longest = std::max(longest, run);
    at += run;
  }
  return longest;
}

// The characters that can end one piece and start the next, so that a run
// may go on across the boundary: a word's last and a gap's first, a gap's
// last and a word's first, and, where a gap may be empty, a word's last and
// a word's first. Two words never meet across a gap that is never empty.
CharSet joinable_characters(const PassphrasePieces& pieces) {
  CharSet word_firsts;
  CharSet word_lasts;
  std::string text;
  for (std::size_t form = 0; form < pieces.form_count(); ++form) {
    text.clear();
    pieces.append_form(pieces.form_id(form), text);
    word_firsts.insert(text.front());
    word_lasts.insert(text.back());
  }
  CharSet gap_firsts;
  CharSet gap_lasts;
  bool empty_gap = false;
  for (const std::string& gap : pieces.gaps) {
    empty_gap = empty_gap || gap.empty();
    if (!gap.empty()) {
      gap_firsts.insert(gap.front());
      gap_lasts.insert(gap.back());
    }
  }
  const CharSet joinable = (word_lasts & gap_firsts) | (gap_lasts & word_firsts);
  return empty_gap ? joinable | (word_lasts & word_firsts) : joinable;
}

}  // namespace

std::string PassphraseCounts::too_many() const {
  std::vector<std::string> parts;
  if (dimensions_[0] > 1) {
    parts.emplace_back("requirements");
  }
  if (dimensions_[1] > 1) {
    parts.emplace_back("bounds on the length");
  }
  if (dimensions_[2] > 1) {
    parts.emplace_back("limits on repeats");
  }
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return text;
}

PassphraseCounts::PassphraseCounts(const PassphrasePieces& pieces, const PasswordPolicy& policy)
    : pieces_(pieces),
      met_by_(128, 0),
      min_length_(policy.min_length),
      max_length_(policy.max_length),
      max_run_(policy.max_consecutive.value_or(std::numeric_limits<std::uint32_t>::max())) {
  const std::vector<CharSet> required = essential_requirements(policy.allowed, policy.required);
  for (std::size_t i = 0; i < required.size(); ++i) {
    for (const char c : required[i].characters()) {
      met_by_[static_cast<std::size_t>(c)] |= std::uint32_t{1} << i;
    }
  }
  all_met_ = static_cast<std::uint32_t>((std::uint64_t{1} << required.size()) - 1);

  const WordList& words = pieces.style.words;
  const std::size_t longest_form = words.longest();
  std::size_t longest_gap = 0;
  // Only a limit on repeats that a word could break needs each form's
  // ends and runs, and so its text.
  const bool runs_matter = policy.max_consecutive && max_run_ < longest_form;
  for (const std::string& gap : pieces.gaps) {
    longest_gap = std::max(longest_gap, gap.size());
  }
  // A bound no passphrase of the most words can come near needs no
  // dimension of its own.
  const std::uint64_t longest_passphrase =
      most_words_built_whole * std::uint64_t{longest_form} +
      (most_words_built_whole - 1) * std::uint64_t{longest_gap};
  std::uint64_t lengths = 1;
  if (max_length_ < longest_passphrase) {
    bounded_ = true;
    lengths = std::uint64_t{max_length_} + 1;
  } else if (min_length_ > 1) {
    lengths = std::min<std::uint64_t>(min_length_, longest_passphrase + 1) + 1;
  }
  // Only characters that can end one piece and start the next carry a
  // run across a boundary; the limit binds nowhere else, and not at all
  // where no passphrase allowed is longer than it.
  std::uint64_t runs = 1;
  if (policy.max_consecutive &&
      max_run_ < std::min(longest_passphrase, std::uint64_t{max_length_})) {
    joinable_ = joinable_characters(pieces).characters();
    runs = 1 + joinable_.size() * std::uint64_t{max_run_};
  }
  dimensions_ = {std::uint64_t{all_met_} + 1, lengths, runs};
  const std::uint64_t states = (std::uint64_t{all_met_} + 1) * lengths * runs;
  if (states > most_states) {
    countable_ = false;
    return;
  }
  lengths_ = static_cast<std::uint32_t>(lengths);
  runs_ = static_cast<std::uint32_t>(runs);
  runs_matter_ = runs_matter;
  classify_words(false);
  KindIndex index;
  for (std::uint32_t i = 0; i < pieces.gaps.size(); ++i) {
    add_kind(gap_kinds_, index, pieces.gaps[i], i, true);
  }
  most_words_ = most_countable_words();
}

std::array<std::uint64_t, 2> PassphraseCounts::cost(std::uint32_t words) const {
  const WordList& list = pieces_.style.words;
  std::uint64_t shortest_gap = pieces_.gaps.front().size();
  std::uint64_t longest_gap = 0;
  for (const std::string& gap : pieces_.gaps) {
    shortest_gap = std::min<std::uint64_t>(shortest_gap, gap.size());
    longest_gap = std::max<std::uint64_t>(longest_gap, gap.size());
  }
  // Bits a word or a gap adds to a count, at most.
  const std::uint64_t word_bits = std::bit_width(pieces_.form_count());
  const std::uint64_t gap_bits = std::bit_width(pieces_.gaps.size());
  const std::uint64_t all_bits = words * word_bits + (words - 1) * gap_bits;
  const std::uint64_t states = std::uint64_t{all_met_ + 1} * lengths_ * runs_;
  std::uint64_t cells = 0;
  std::uint64_t work = 0;
  // Before the first piece only the start is reached, and each piece
  // leads from a state to at most one state per kind.
  std::uint64_t reached_before = 1;
  for (std::uint64_t piece = 0; piece < std::uint64_t{2} * words - 1; ++piece) {
    // The lengths reachable before the piece lie between those of the
    // shortest and the longest pieces before it.
    const std::uint64_t words_before = (piece + 1) / 2;
    const std::uint64_t gaps_before = piece / 2;
    std::uint64_t low = words_before * list.shortest() + gaps_before * shortest_gap;
    std::uint64_t high = words_before * list.longest() + gaps_before * longest_gap;
    if (bounded_ && low > max_length_) {
      break;
    }
    const std::uint64_t last_length = bounded_ ? max_length_ : lengths_ - 1;
    low = std::min(low, last_length);
    high = std::min(high, last_length);
    const std::uint64_t reachable =
        std::min({states, std::uint64_t{all_met_ + 1} * (high - low + 1) * runs_, reached_before});
    // The count of ways to reach a state, and of ways to end from it, and
    // the vector that holds each (five words of its own, with the heap's).
    const std::uint64_t before = words_before * word_bits + gaps_before * gap_bits;
    const std::uint64_t before_words = before / 64 + 1;
    const std::uint64_t after_words = (all_bits - before) / 64 + 1;
    const std::uint64_t kinds = piece % 2 == 0 ? word_kinds_.size() : gap_kinds_.size();
    // Each pair of a state and a kind costs about as much as eight words
    // of the counts, besides the counts themselves.
    cells += reachable * (after_words + 5);
    work += reachable * kinds * (before_words + after_words + 8);
    reached_before = reachable * kinds;
  }
  return {cells, work};
}

std::uint32_t PassphraseCounts::most_countable_words() const {
  // The cost grows with the words: the most within both bounds, by halving.
  const auto within = [this](std::uint32_t words) {
    const auto [cells, work] = cost(words);
    return cells <= most_cells && work <= most_work;
  };
  if (within(most_words_built_whole)) {
    return most_words_built_whole;
  }
  std::uint32_t low = 0;                        // within
  std::uint32_t high = most_words_built_whole;  // not
  while (high - low > 1) {
    const std::uint32_t middle = (low + high) / 2;
    (within(middle) ? low : high) = middle;
  }
  return low;
}

void PassphraseCounts::classify_words(bool keep_members) {
  // The kinds come out in the same order every time: first seen first.
  word_kinds_.clear();
  const WordList& words = pieces_.style.words;
  std::string text;
  KindIndex index;
  // Where a form's kind is its length and requirements met alone, and
  // they are few, the kinds are found in a table of those two.
  std::vector<std::uint32_t> by_length_and_met;
  const std::size_t table_size = (words.longest() + 1) * (std::size_t{all_met_} + 1);
  if (runs_ == 1 && table_size <= 4096) {
    by_length_and_met.assign(table_size, no_state);
  }
  std::uint32_t word = 0xFFFFFFFFU;
  std::uint32_t met_after_first = 0;  // of the word's characters but its first
  std::uint32_t run = 0;              // the longest in the word as listed
  std::uint32_t run_after_first = 0;  // and after its first character
  for (std::uint32_t i = 0; i < pieces_.form_count(); ++i) {
    const std::uint32_t id = pieces_.form_id(i);
    if (runs_ > 1) {
      text.clear();
      pieces_.append_form(id, text);
      add_kind(word_kinds_, index, text, i, keep_members);
      continue;
    }
    // Most settings: a form's kind is its length and the requirements it
    // meets, worked out without writing it.
    const std::string_view listed = words[id >> 1U];
    if (id >> 1U != word) {
      word = id >> 1U;
      met_after_first = 0;
      for (const char c : listed.substr(1)) {
        met_after_first |= met_by_[static_cast<std::size_t>(c)];
      }
      if (runs_matter_) {
        run = longest_run(listed);
        run_after_first = longest_run(listed.substr(1));
      }
    }
    char first = listed[0];
    const bool capital = (id & 1U) != 0 && first >= 'a' && first <= 'z';
    if (capital) {
      first = static_cast<char>(first - 'a' + 'A');
    }
    // A capital first letter stands alone; a form that repeats a letter too
    // often is never allowed, wherever it stands.
    if (runs_matter_ && (capital ? std::max(1U, run_after_first) : run) > max_run_) {
      continue;
    }
    Kind kind;
    kind.length = static_cast<std::uint32_t>(listed.size());
    kind.met = met_after_first | met_by_[static_cast<std::size_t>(first)];
    if (by_length_and_met.empty()) {
      add_member(word_kinds_, index, std::move(kind), i, keep_members);
      continue;
    }
    std::uint32_t& slot = by_length_and_met[kind.length * (std::size_t{all_met_} + 1) + kind.met];
    if (slot == no_state) {
      slot = static_cast<std::uint32_t>(word_kinds_.size());
      word_kinds_.push_back(std::move(kind));
    }
    ++word_kinds_[slot].size;
    if (keep_members) {
      word_kinds_[slot].members.push_back(i);
    }
  }
  members_kept_ = keep_members;
}

void PassphraseCounts::add_kind(std::vector<Kind>& kinds, KindIndex& index, std::string_view text,
                                std::uint32_t member, bool keep_member) {
  if (max_run_ < text.size() && longest_run(text) > max_run_) {
    return;  // never allowed, wherever it stands
  }
  Kind kind;
  kind.length = static_cast<std::uint32_t>(text.size());
  for (const char c : text) {
    kind.met |= met_by_[static_cast<std::size_t>(c)];
  }
  if (runs_ > 1 && !text.empty()) {
    const auto joinable = [&](char c) {
      const auto at = std::ranges::find(joinable_, c);
      return at == joinable_.end() ? 0U : static_cast<std::uint32_t>(at - joinable_.begin()) + 1;
    };
    kind.first = joinable(text.front());
    kind.lead = kind.first != 0 ? run_from(text, 0) : 0;
    kind.last = joinable(text.back());
    std::size_t at = text.size() - 1;
    while (at > 0 && text[at - 1] == text.back()) {
      --at;
    }
    kind.trail = kind.last != 0 ? static_cast<std::uint32_t>(text.size() - at) : 0;
  }
  add_member(kinds, index, std::move(kind), member, keep_member);
}

void PassphraseCounts::add_member(std::vector<Kind>& kinds, KindIndex& index, Kind kind,
                                  std::uint32_t member, bool keep_member) {
  const auto [at, added] = index.try_emplace(
      {kind.length, kind.met, kind.first, kind.lead, kind.last, kind.trail}, kinds.size());
  if (added) {
    kinds.push_back(std::move(kind));
  }
  ++kinds[at->second].size;
  if (keep_member) {
    kinds[at->second].members.push_back(member);
  }
}

std::uint32_t PassphraseCounts::next(std::uint32_t state, const Kind& kind) const {
  const std::uint32_t run = state % runs_;
  const std::uint32_t length = state / runs_ % lengths_;
  const std::uint32_t met = state / runs_ / lengths_;
  std::uint32_t new_length = length + kind.length;
  if (bounded_) {
    if (new_length > max_length_) {
      return no_state;
    }
  } else {
    new_length = std::min(new_length, lengths_ - 1);  // only whether the lower bound is met
  }
  std::uint32_t new_run = run;
  if (runs_ > 1 && kind.length > 0) {
    // run 0: the last character joins nothing; else 1 + (its index) *
    // max_run + (its run - 1).
    const std::uint32_t last = run == 0 ? 0 : (run - 1) / max_run_ + 1;
    const std::uint32_t repeats = run == 0 ? 0 : (run - 1) % max_run_ + 1;
    const bool joined = kind.first != 0 && kind.first == last;
    if (joined && repeats + kind.lead > max_run_) {
      return no_state;
    }
    if (joined && kind.lead == kind.length) {
      new_run = run + kind.length;  // the piece only lengthens the run
    } else {
      new_run = kind.last == 0 ? 0 : 1 + (kind.last - 1) * max_run_ + (kind.trail - 1);
    }
  }
  return ((met | kind.met) * lengths_ + new_length) * runs_ + new_run;
}

bool PassphraseCounts::accepted(std::uint32_t state) const {
  const std::uint32_t length = state / runs_ % lengths_;
  const std::uint32_t met = state / runs_ / lengths_;
  return met == all_met_ && (bounded_ ? length >= min_length_ : length == lengths_ - 1);
}

void PassphraseCounts::advance(const std::vector<Kind>& kinds, const std::vector<Natural>& from,
                               std::vector<Natural>& to) const {
  to.resize(from.size());
  for (Natural& count : to) {
    count.wipe();
  }
  for (std::uint32_t state = 0; state < from.size(); ++state) {
    if (from[state].is_zero()) {
      continue;
    }
    for (const Kind& kind : kinds) {
      const std::uint32_t reached = next(state, kind);
      if (reached != no_state) {
        to[reached].add_product(from[state], kind.size);
      }
    }
  }
}

const Natural& PassphraseCounts::total(std::uint32_t words) {
  static const Natural none;
  if (words == 0 || words > most_words_) {
    return none;
  }
  while (totals_.size() < words) {
    if (totals_.empty()) {
      row_.assign(std::size_t{all_met_ + 1} * lengths_ * runs_, Natural());
      row_[start()] = Natural(1);
      advance(word_kinds_, row_, scratch_);
      std::swap(row_, scratch_);
    } else if (!empty_row_) {
      advance(gap_kinds_, row_, scratch_);
      advance(word_kinds_, scratch_, row_);
    }
    Natural& sum = totals_.emplace_back();
    empty_row_ = true;
    for (std::uint32_t state = 0; state < row_.size(); ++state) {
      empty_row_ = empty_row_ && row_[state].is_zero();
      if (accepted(state)) {
        sum += row_[state];
      }
    }
  }
  return totals_[words - 1];
}

void PassphraseCounts::tabulate(std::uint32_t words) {
  const std::size_t pieces = std::size_t{2} * words - 1;
  reachable_.assign(pieces + 1, {});
  endings_.assign(pieces + 1, {});
  reachable_[0] = {start()};
  // Each state once, however many ways lead to it: a state and a kind of
  // piece are many more pairs than there are states.
  std::vector<bool> seen(std::size_t{all_met_ + 1} * lengths_ * runs_);
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    const std::vector<Kind>& kinds = piece % 2 == 0 ? word_kinds_ : gap_kinds_;
    std::vector<std::uint32_t>& reached = reachable_[piece + 1];
    for (const std::uint32_t state : reachable_[piece]) {
      for (const Kind& kind : kinds) {
        const std::uint32_t to = next(state, kind);
        if (to != no_state && !seen[to]) {
          seen[to] = true;
          reached.push_back(to);
        }
      }
    }
    std::sort(reached.begin(), reached.end());
    for (const std::uint32_t state : reached) {
      seen[state] = false;
    }
  }
  for (const std::uint32_t state : reachable_[pieces]) {
    endings_[pieces].emplace_back(accepted(state) ? 1 : 0);
  }
  // Where each state reachable after the piece is among them, looked up
  // directly: there are many pairs of a state and a kind for each state.
  std::vector<std::uint32_t> at(seen.size(), no_state);
  for (std::size_t piece = pieces; piece-- > 0;) {
    const std::vector<Kind>& kinds = piece % 2 == 0 ? word_kinds_ : gap_kinds_;
    const std::vector<std::uint32_t>& after = reachable_[piece + 1];
    for (std::uint32_t i = 0; i < after.size(); ++i) {
      at[after[i]] = i;
    }
    endings_[piece].resize(reachable_[piece].size());
    for (std::size_t i = 0; i < reachable_[piece].size(); ++i) {
      for (const Kind& kind : kinds) {
        const std::uint32_t to = next(reachable_[piece][i], kind);
        if (to != no_state) {
          endings_[piece][i].add_product(endings_[piece + 1][at[to]], kind.size);
        }
      }
    }
  }
  tabulated_ = words;
}

std::size_t PassphraseCounts::position(std::size_t piece, std::uint32_t state) const {
  const std::vector<std::uint32_t>& states = reachable_[piece];
  return static_cast<std::size_t>(std::lower_bound(states.begin(), states.end(), state) -
                                  states.begin());
}

void PassphraseCounts::unrank(const Natural& index, std::span<std::uint32_t> choices) {
  const auto words = static_cast<std::uint32_t>(choices.size() / 2 + 1);
  if (!members_kept_) {
    classify_words(true);
  }
  if (tabulated_ != words) {
    tabulate(words);
  }
  // Within a kind's block of passphrases, the index is the ending's index
  // times the kind's size plus the member's.
  rest_ = index;
  std::uint32_t state = start();
  for (std::size_t piece = 0; piece < choices.size(); ++piece) {
    const std::vector<Kind>& kinds = piece % 2 == 0 ? word_kinds_ : gap_kinds_;
    for (const Kind& kind : kinds) {
      const std::uint32_t to = next(state, kind);
      if (to == no_state) {
        continue;
      }
      const Natural& endings = endings_[piece + 1][position(piece + 1, to)];
      block_.wipe();
      block_.add_product(endings, kind.size);
      if (rest_ >= block_) {
        rest_ -= block_;
        continue;
      }
      choices[piece] = kind.members[rest_.divide(kind.size)];
      state = to;
      break;
    }
  }
  rest_.wipe();
  block_.wipe();
}

bool PassphraseCounts::allows(std::span<const char> passphrase) const {
  return passphrase.size() >= min_length_ && passphrase.size() <= max_length_ &&
         meets_requirements_and_runs(passphrase, met_by_, all_met_, max_run_);
}

}  // namespace passgen
