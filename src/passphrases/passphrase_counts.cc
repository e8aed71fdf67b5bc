#include "passgen/passphrases/passphrase_counts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <type_traits>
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
// Pieces in any order meet in every way, two gaps as well.
CharSet joinable_characters(const PassphrasePieces& pieces, bool any_order) {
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
  bool empty_gap = any_order;
  for (const std::string& gap : pieces.gaps) {
    empty_gap = empty_gap || gap.empty();
    if (!gap.empty()) {
      gap_firsts.insert(gap.front());
      gap_lasts.insert(gap.back());
    }
  }
  CharSet joinable = (word_lasts & gap_firsts) | (gap_lasts & word_firsts);
  if (any_order) {
    joinable = joinable | (gap_lasts & gap_firsts);
  }
  return empty_gap ? joinable | (word_lasts & word_firsts) : joinable;
}

// In any order, the characters whose runs can never exceed `max_run`, so
// that they need not be followed across pieces: one that no form is made
// of alone runs through at most the end of a form, the characters put in
// (each a gap of its own, `inserts` at most) and the start of the next.
// Pronounceable passwords' letters run two at most (an n ending one
// syllable and beginning the next), and the characters put in as many as
// there are: without this, a limit of two on repeats would make every
// digit and symbol a dimension of the states.
CharSet unbinding_characters(const PassphrasePieces& pieces, std::uint32_t inserts,
                             std::uint32_t max_run) {
  std::array<std::uint32_t, 128> lead{};
  std::array<std::uint32_t, 128> trail{};
  CharSet alone;  // forms made of one character
  std::string text;
  for (std::size_t form = 0; form < pieces.form_count(); ++form) {
    text.clear();
    pieces.append_form(pieces.form_id(form), text);
    const auto first = static_cast<unsigned char>(text.front());
    const auto last = static_cast<unsigned char>(text.back());
    const std::uint32_t leading = run_from(text, 0);
    if (leading == text.size()) {
      alone.insert(text.front());
    }
    std::size_t at = text.size() - 1;
    while (at > 0 && text[at - 1] == text.back()) {
      --at;
    }
    lead.at(first) = std::max(lead.at(first), leading);
    trail.at(last) = std::max(trail.at(last), static_cast<std::uint32_t>(text.size() - at));
  }
  CharSet put_in;
  for (const std::string& gap : pieces.gaps) {
    put_in = put_in | CharSet::of(gap);
  }
  CharSet unbinding;
  for (unsigned c = 1; c < 128; ++c) {
    const auto character = static_cast<char>(c);
    const std::uint64_t longest =
        std::uint64_t{trail.at(c)} + lead.at(c) + (put_in.contains(character) ? inserts : 0);
    if (!alone.contains(character) && longest <= max_run) {
      unbinding.insert(character);
    }
  }
  return unbinding;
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
    : PassphraseCounts(pieces, policy, false, 0) {}

PassphraseCounts::PassphraseCounts(const PassphrasePieces& pieces, const PasswordPolicy& policy,
                                   AnyOrder order)
    : PassphraseCounts(pieces, policy, true, order.inserts) {}

PassphraseCounts::PassphraseCounts(const PassphrasePieces& pieces, const PasswordPolicy& policy,
                                   bool any_order, std::uint32_t inserts)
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
  if (any_order || max_length_ < longest_passphrase) {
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
    CharSet joinable = joinable_characters(pieces, any_order);
    if (any_order) {
      joinable = joinable - unbinding_characters(pieces, inserts, max_run_);
    }
    joinable_ = joinable.characters();
    runs = 1 + joinable_.size() * std::uint64_t{max_run_};
  }
  dimensions_ = {std::uint64_t{all_met_} + 1, lengths, runs};
  any_order_ = any_order;
  inserts_ = inserts;
  insert_states_ = any_order ? inserts + 1 : 1;
  const std::uint64_t states = (std::uint64_t{all_met_} + 1) * lengths * runs * insert_states_;
  if (states > most_states) {
    countable_ = false;
    return;
  }
  lengths_ = static_cast<std::uint32_t>(lengths);
  runs_ = static_cast<std::uint32_t>(runs);
  runs_matter_ = runs_matter;
  // Pieces in any order are numbered whenever they are counted.
  classify_words(any_order);
  KindIndex index;
  // In any order, gaps are only what is put in: none where none is.
  if (!any_order || inserts > 0) {
    for (std::uint32_t i = 0; i < pieces.gaps.size(); ++i) {
      add_kind(gap_kinds_, index, pieces.gaps[i], i, true);
    }
  }
  for (Kind& kind : gap_kinds_) {
    kind.inserted = any_order ? 1 : 0;
  }
  most_words_ = any_order ? 0 : most_countable_words();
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
  const std::uint32_t inserted = state % insert_states_ + kind.inserted;
  if (inserted > inserts_) {
    return no_state;
  }
  state /= insert_states_;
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
  return (((met | kind.met) * lengths_ + new_length) * runs_ + new_run) * insert_states_ + inserted;
}

bool PassphraseCounts::accepted(std::uint32_t state) const {
  const std::uint32_t inserted = state % insert_states_;
  state /= insert_states_;
  const std::uint32_t length = state / runs_ % lengths_;
  const std::uint32_t met = state / runs_ / lengths_;
  return met == all_met_ && inserted == inserts_ &&
         (bounded_ ? length >= min_length_ : length == lengths_ - 1);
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
      row_.assign(state_count(), Natural());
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
  std::vector<bool> seen(state_count());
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

void PassphraseCounts::tabulate_any_order() {
  if (!members_kept_) {
    classify_words(true);
  }
  const std::size_t kinds = word_kinds_.size() + gap_kinds_.size();
  // The kinds' sizes and members side by side, gathered once for the
  // many strings drawn from the same counts.
  sizes_.clear();
  // The choices each kind's members stand for, one after another: forms
  // as they are, gaps after the forms.
  choice_of_.clear();
  first_member_.clear();
  for (const Kind& kind : word_kinds_) {
    sizes_.push_back(kind.size);
    first_member_.push_back(static_cast<std::uint32_t>(choice_of_.size()));
    choice_of_.insert(choice_of_.end(), kind.members.begin(), kind.members.end());
  }
  for (const Kind& kind : gap_kinds_) {
    sizes_.push_back(kind.size);
    first_member_.push_back(static_cast<std::uint32_t>(choice_of_.size()));
    for (const std::uint32_t gap : kind.members) {
      choice_of_.push_back(static_cast<std::uint32_t>(pieces_.form_count()) + gap);
    }
  }
  reciprocals_.clear();
  for (const std::uint32_t size : sizes_) {
    reciprocals_.push_back(std::numeric_limits<std::uint64_t>::max() / size);
  }
  // Each state reachable from the start once, in the order found, with
  // where each kind of piece leads from it.
  std::vector<std::uint32_t> at(state_count(), no_state);
  // Until every state is known, where a kind leads nowhere.
  constexpr std::uint32_t nowhere = no_state;
  reached_ = {start()};
  at[start()] = 0;
  moves_.clear();
  for (std::size_t i = 0; i < reached_.size(); ++i) {
    for (std::size_t k = 0; k < kinds; ++k) {
      const Kind& kind =
          k < word_kinds_.size() ? word_kinds_[k] : gap_kinds_[k - word_kinds_.size()];
      const std::uint32_t to = next(reached_[i], kind);
      if (to == no_state) {
        moves_.push_back(nowhere);
        continue;
      }
      if (at[to] == no_state) {
        at[to] = static_cast<std::uint32_t>(reached_.size());
        reached_.push_back(to);
      }
      moves_.push_back(at[to]);
    }
  }
  // Leading nowhere is leading past the states, to no ending.
  for (std::uint32_t& move : moves_) {
    move = move == nowhere ? static_cast<std::uint32_t>(reached_.size()) : move;
  }
  // Every piece lengthens the string, so the endings of the longest come
  // first and each state's follow from those of longer ones.
  std::vector<std::uint32_t> order(reached_.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return length_of(reached_[a]) > length_of(reached_[b]);
  });
  ends_.assign(reached_.size(), 0);
  any_order_endings_.assign(reached_.size() + 1, Natural());
  for (const std::uint32_t i : order) {
    Natural& endings = any_order_endings_[i];
    if (accepted(reached_[i])) {
      ends_[i] = 1;
      endings = Natural(1);
    }
    for (std::size_t k = 0; k < kinds; ++k) {
      endings.add_product(any_order_endings_[moves_[i * kinds + k]], sizes_[k]);
    }
  }
}

const Natural& PassphraseCounts::total() {
  if (reached_.empty()) {
    tabulate_any_order();
  }
  return any_order_endings_.front();
}

namespace {

// What unranking does with a count, for Natural and for machine words
// alike.
void take_one(Natural& rest) { rest -= Natural(1); }
template <typename Word>
void take_one(Word& rest) {
  --rest;
}
bool is_zero(const Natural& number) { return number.is_zero(); }
template <typename Word>
bool is_zero(Word number) {
  return number == 0;
}
void set_product(Natural& to, const Natural& count, std::uint32_t factor) {
  to.wipe();
  to.add_product(count, factor);
}
template <typename Word>
void set_product(Word& to, Word count, std::uint32_t factor) {
  to = count * factor;
}
std::uint32_t divide(Natural& number, std::uint32_t divisor, std::uint64_t /*reciprocal*/) {
  return static_cast<std::uint32_t>(number.divide(divisor));
}
// Division by a divisor d known in advance, as a multiplication: with
// m = floor((2^64 - 1) / d), 2^64 - d * m is at most d, so n * m / 2^64
// falls short of n / d by n * (2^64 - d * m) / (d * 2^64) <= n / 2^64 < 1,
// and its floor is the quotient or one less; the remainder tells which.
// A division takes many times as long on most processors, and unranking
// divides once for every piece.
template <typename Word>
std::uint32_t divide(Word& number, std::uint32_t divisor, std::uint64_t reciprocal) {
#ifdef PASSGEN_WIDE_WORD
  if (number <= std::numeric_limits<std::uint64_t>::max()) {
    const auto n = static_cast<std::uint64_t>(number);
    auto quotient = static_cast<std::uint64_t>(static_cast<WideWord>(n) * reciprocal >> 64U);
    std::uint64_t remainder = n - quotient * divisor;
    if (remainder >= divisor) {
      ++quotient;
      remainder -= divisor;
    }
    number = quotient;
    return static_cast<std::uint32_t>(remainder);
  }
#else
  (void)reciprocal;
#endif
  const auto remainder = static_cast<std::uint32_t>(number % divisor);
  number /= divisor;
  return remainder;
}

}  // namespace

// The walk that unranking in any order takes, over counts of type Count:
// at each state, the strings that end there come first, then each kind's
// block, in which the index is the ending's index times the kind's size
// plus the member's.
template <typename Count>
struct AnyOrderWalk {
  const std::vector<std::uint32_t>& moves;
  const std::vector<std::uint8_t>& ends;
  // For Natural, the endings from each state; for machine words, where
  // the block of each state and kind ends, worked out in advance.
  const std::vector<Count>& counts;
  std::span<const std::uint32_t> sizes;
  std::span<const std::uint64_t> reciprocals;
  std::span<const std::uint32_t> first_member;
  std::span<const std::uint32_t> choice_of;

  // Where a walk is: the index left, the state, the choices made.
  struct Place {
    Count rest;
    std::span<std::uint32_t> choices;
    std::uint32_t at = 0;
    std::size_t made = 0;
  };

  // Takes a piece; false at the end of the string. A kind that leads
  // nowhere leads to an entry past the states whose count of endings is
  // 0: its block is empty. The walk's place comes in locals of the
  // caller, so that a store of a choice cannot be taken to change it
  // and it stays in registers.
  //
  // `fixed_kinds`, when not 0, is the number of kinds, known to the
  // compiler: the comparisons then unroll.
  template <std::size_t fixed_kinds = 0>
  [[gnu::always_inline]] inline bool step(Count& rest, std::uint32_t& at, std::size_t& made,
                                          std::uint32_t* choices, std::size_t room,
                                          Count& block) const {
    if (ends[at] != 0) {
      if (is_zero(rest)) {
        return false;
      }
      take_one(rest);
    }
    const std::size_t kinds = fixed_kinds != 0 ? fixed_kinds : sizes.size();
    std::size_t k = 0;
    if constexpr (std::is_same_v<Count, Natural>) {
      for (; k < kinds; ++k) {
        set_product(block, counts[moves[at * kinds + k]], sizes[k]);
        if (rest < block) {
          break;
        }
        rest -= block;
      }
    } else {
      // Where each kind's block ends, summed in advance (with a 0 first):
      // the index is in the block of the ends at or below it, counted
      // without a branch on it, as random choices would mispredict one
      // at most pieces.
      const Count* const ends_of = &counts[at * (kinds + 1)];
      for (std::size_t j = 1; j <= kinds; ++j) {
        k += rest >= ends_of[j] ? 1 : 0;
      }
      rest -= ends_of[k];
    }
    if (k == kinds || made == room) [[unlikely]] {
      return false;  // only for an index not below total()
    }
    const std::uint32_t member = divide(rest, sizes[k], reciprocals[k]);
    choices[made++] = choice_of[first_member[k] + member];
    at = moves[at * kinds + k];
    return true;
  }

  std::size_t run(Place& place, Count& block) const {
    Count rest = std::move(place.rest);
    std::uint32_t at = 0;
    std::size_t made = 0;
    while (step(rest, at, made, place.choices.data(), place.choices.size(), block)) {
    }
    place.rest = std::move(rest);
    place.made = made;
    return made;
  }

  // Two walks side by side: each is a chain of loads and multiplications
  // that wait on one another, and two of them keep the processor busy
  // where a single one would leave it waiting.
  template <std::size_t fixed_kinds = 0>
  void run_two(Place& first, Place& second) const {
    Count block{};
    Count rest_1 = first.rest;
    Count rest_2 = second.rest;
    std::uint32_t at_1 = 0;
    std::uint32_t at_2 = 0;
    std::size_t made_1 = 0;
    std::size_t made_2 = 0;
    std::uint32_t* const out_1 = first.choices.data();
    std::uint32_t* const out_2 = second.choices.data();
    bool going_1 = true;
    bool going_2 = true;
    while (going_1 && going_2) {
      going_1 = step<fixed_kinds>(rest_1, at_1, made_1, out_1, first.choices.size(), block);
      going_2 = step<fixed_kinds>(rest_2, at_2, made_2, out_2, second.choices.size(), block);
    }
    while (going_1 && step<fixed_kinds>(rest_1, at_1, made_1, out_1, first.choices.size(), block)) {
    }
    while (going_2 &&
           step<fixed_kinds>(rest_2, at_2, made_2, out_2, second.choices.size(), block)) {
    }
    first.made = made_1;
    second.made = made_2;
    wipe(&rest_1, sizeof rest_1);
    wipe(&rest_2, sizeof rest_2);
  }
};

std::size_t PassphraseCounts::unrank_any_order(const Natural& index,
                                               std::span<std::uint32_t> choices) {
  if (reached_.empty()) {
    tabulate_any_order();
  }
  const AnyOrderWalk<Natural> walk{moves_,       ends_,         any_order_endings_, sizes_,
                                   reciprocals_, first_member_, choice_of_};
  AnyOrderWalk<Natural>::Place place{index, choices};
  const std::size_t made = walk.run(place, block_);
  place.rest.wipe();
  block_.wipe();
  return made;
}

template <typename Word>
const std::vector<Word>& PassphraseCounts::blocks_in_words() {
  std::vector<Word>* blocks = nullptr;
  if constexpr (std::is_same_v<Word, std::uint64_t>) {
    blocks = &blocks64_;
  }
#ifdef PASSGEN_WIDE_WORD
  if constexpr (std::is_same_v<Word, WideWord>) {
    blocks = &blocks128_;
  }
#endif
  if (blocks->empty()) {
    if (reached_.empty()) {
      tabulate_any_order();
    }
    // Each state's blocks end at most at the total, which fits a Word.
    const std::size_t kinds = sizes_.size();
    Natural end;
    Natural high;
    for (std::size_t i = 0; i < moves_.size(); i += kinds) {
      end.wipe();
      blocks->push_back(0);
      for (std::size_t k = 0; k < kinds; ++k) {
        end.add_product(any_order_endings_[moves_[i + k]], sizes_[k]);
        high = end;
        Word word = 0;
        for (unsigned shift = 0; shift < sizeof(Word) * 8; shift += 64) {
          word |= static_cast<Word>(high.low_word()) << shift;
          high >>= 64;
        }
        blocks->push_back(word);
      }
    }
  }
  return *blocks;
}

template <typename Word>
std::size_t PassphraseCounts::unrank_any_order(Word index, std::span<std::uint32_t> choices) {
  const std::vector<Word>& blocks = blocks_in_words<Word>();
  const AnyOrderWalk<Word> walk{moves_,       ends_,         blocks,    sizes_,
                                reciprocals_, first_member_, choice_of_};
  typename AnyOrderWalk<Word>::Place place{index, choices};
  Word block = 0;
  const std::size_t made = walk.run(place, block);
  wipe(&index, sizeof index);
  wipe(&place.rest, sizeof place.rest);
  return made;
}

template <typename Word>
std::array<std::size_t, 2> PassphraseCounts::unrank_any_order(
    std::array<Word, 2> indexes, std::array<std::span<std::uint32_t>, 2> choices) {
  const std::vector<Word>& blocks = blocks_in_words<Word>();
  const AnyOrderWalk<Word> walk{moves_,       ends_,         blocks,    sizes_,
                                reciprocals_, first_member_, choice_of_};
  typename AnyOrderWalk<Word>::Place first{indexes[0], choices[0]};
  typename AnyOrderWalk<Word>::Place second{indexes[1], choices[1]};
  // Few kinds, as plain pronounceable passwords have (three lengths of
  // syllable) or -y's (twice that, and two kinds of character put in),
  // are walked with their number fixed.
  switch (sizes_.size()) {
    case 3:
      walk.template run_two<3>(first, second);
      break;
    case 8:
      walk.template run_two<8>(first, second);
      break;
    default:
      walk.run_two(first, second);
      break;
  }
  wipe(indexes.data(), sizeof indexes);
  wipe(&first.rest, sizeof first.rest);
  wipe(&second.rest, sizeof second.rest);
  return {first.made, second.made};
}

template std::array<std::size_t, 2> PassphraseCounts::unrank_any_order<std::uint64_t>(
    std::array<std::uint64_t, 2> indexes, std::array<std::span<std::uint32_t>, 2> choices);
#ifdef PASSGEN_WIDE_WORD
template std::array<std::size_t, 2> PassphraseCounts::unrank_any_order<WideWord>(
    std::array<WideWord, 2> indexes, std::array<std::span<std::uint32_t>, 2> choices);
#endif
template std::size_t PassphraseCounts::unrank_any_order<std::uint64_t>(
    std::uint64_t index, std::span<std::uint32_t> choices);
#ifdef PASSGEN_WIDE_WORD
template std::size_t PassphraseCounts::unrank_any_order<WideWord>(WideWord index,
                                                                  std::span<std::uint32_t> choices);
#endif

}  // namespace passgen
