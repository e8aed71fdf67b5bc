#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "passgen/base/wipe.h"
#include "passgen/numbers/natural.h"
#include "passgen/numbers/wide_word.h"
#include "passgen/passphrases/passphrase_pieces.h"
#include "passgen/rules/password_policy.h"

namespace passgen {

// Passphrases that must meet rules are built whole, so their number of
// words is capped.
inline constexpr std::uint32_t most_words_built_whole = 128;

// Counts, exactly, the passphrases of each number of words that a policy
// allows, and numbers them, so that an index drawn uniformly below total()
// gives every allowed passphrase with exactly the same probability.
// Nothing here is random.
//
// A passphrase is a row of pieces, a word and a gap in turn. What a piece
// does to the rest depends only on its kind: its length, the requirements
// it meets and, under a limit on repeats, the characters it starts and ends
// with where those can meet an equal one across a boundary, and how many
// times they repeat there. The passphrases are counted over states of
// what has been written so far (requirements met, characters, the last
// character and its run) a piece at a time, each kind once with its number
// of pieces.
//
// The same counting serves pronounceable passwords, where the pieces come
// in any order: syllables (the words) and single characters (the gaps),
// exactly a given number of the latter, and as many syllables as fill the
// length. There the state also holds how many characters have been put
// in; the number of pieces is free, so instead of a table for each
// number of pieces there is one of endings for each state reachable,
// the length growing with every piece.
class PassphraseCounts {
 public:
  // Pieces in any order, `inserts` of them gaps.
  struct AnyOrder {
    std::uint32_t inserts = 0;
  };
  // Beyond this many states counting is refused: with many requirements,
  // a long upper bound and a limit on repeats, the table grows as their
  // product.
  static constexpr std::size_t most_states = std::size_t{1} << 16U;

  // The pieces must outlive it.
  PassphraseCounts(const PassphrasePieces& pieces, const PasswordPolicy& policy);
  // Counts pieces in any order instead, up to the policy's upper bound on
  // the length, which is at most longest_built_whole.
  PassphraseCounts(const PassphrasePieces& pieces, const PasswordPolicy& policy, AnyOrder order);

  // Whether the states fit most_states: if not, nothing else may be used.
  [[nodiscard]] bool countable() const { return countable_; }

  // What makes the states many, for a refusal: "requirements, bounds on
  // the length and limits on repeats", or those of them there are.
  [[nodiscard]] std::string too_many() const;

  // The most words whose passphrases are counted and numbered (0 when
  // not countable). Numbering passphrases of w words keeps a count for
  // each state reachable before each of their 2w - 1 pieces, and counting
  // them works through each of those cells once for each kind of piece;
  // the counts grow by the bits a piece adds. With many states, cells and
  // counts together grow as the cube of the words: 128 words of a long,
  // exact length and six requirements would take gigabytes and many
  // seconds. Numbers of words past this bound are refused up front.
  [[nodiscard]] std::uint32_t most_words() const { return most_words_; }
  // The bounds on that work: 64-bit words kept, and words worked through.
  static constexpr std::uint64_t most_cells = std::uint64_t{1} << 24U;
  static constexpr std::uint64_t most_work = std::uint64_t{1} << 29U;

  // The number of allowed passphrases of `words` words.
  const Natural& total(std::uint32_t words);

  // Writes the choices of the allowed passphrase of `choices.size() / 2 + 1`
  // words with this index (below total() of that many): a form (an index
  // into the pieces' forms) and a gap (into their gaps) in turn.
  // Passphrases are numbered in a fixed order, each once.
  void unrank(const Natural& index, std::span<std::uint32_t> choices);

  // In any order: the number of allowed strings of pieces.
  const Natural& total();
  // In any order: writes the choices of the allowed string with this
  // index (below total()), at most one for each character of the upper
  // bound, and returns how many: forms as their index into the pieces'
  // forms, gaps as the number of forms plus their index into the gaps.
  // With `Word` a machine word, total() must fit it.
  std::size_t unrank_any_order(const Natural& index, std::span<std::uint32_t> choices);
  template <typename Word>
  std::size_t unrank_any_order(Word index, std::span<std::uint32_t> choices);
  // Two at once, quicker than one after the other; returns how many
  // choices each got.
  template <typename Word>
  std::array<std::size_t, 2> unrank_any_order(std::array<Word, 2> indexes,
                                              std::array<std::span<std::uint32_t>, 2> choices);

  // Whether a passphrase of allowed pieces, as written, meets the
  // requirements, the bounds on its length and the limit on repeats.
  [[nodiscard]] bool allows(std::span<const char> passphrase) const;

 private:
  PassphraseCounts(const PassphrasePieces& pieces, const PasswordPolicy& policy, bool any_order,
                   std::uint32_t inserts);
  struct Kind {
    std::uint32_t length = 0;
    std::uint32_t met = 0;
    std::uint32_t first = 0;  // 1 + its index among the joinable characters, or 0
    std::uint32_t lead = 0;   // how often the first character comes in a row
    std::uint32_t last = 0;
    std::uint32_t trail = 0;
    std::uint32_t inserted = 0;  // 1 for a gap put in among pieces in any order
    std::uint32_t size = 0;      // how many pieces are of the kind
    // Which they are: kept once numbering needs them. The large list in
    // random case has 15552 forms, and counting alone needs only sizes.
    std::vector<std::uint32_t> members;
  };
  static constexpr std::uint32_t no_state = 0xFFFFFFFFU;

  // Kinds by length, requirements met, first, lead, last and trail.
  using KindKey = std::array<std::uint32_t, 6>;
  struct KindHash {
    std::size_t operator()(const KindKey& key) const {
      std::uint64_t hash = 0;
      for (const std::uint32_t part : key) {
        hash = (hash ^ part) * 0x100000001B3U;  // FNV-1a's prime, a part at a time
      }
      return static_cast<std::size_t>(hash ^ (hash >> 32U));
    }
  };
  using KindIndex = std::unordered_map<KindKey, std::size_t, KindHash>;

  // Sorts the forms into word_kinds_, with their members if asked.
  void classify_words(bool keep_members);
  void add_kind(std::vector<Kind>& kinds, KindIndex& index, std::string_view text,
                std::uint32_t member, bool keep_member);
  static void add_member(std::vector<Kind>& kinds, KindIndex& index, Kind kind,
                         std::uint32_t member, bool keep_member);
  [[nodiscard]] std::uint32_t next(std::uint32_t state, const Kind& kind) const;
  [[nodiscard]] bool accepted(std::uint32_t state) const;
  [[nodiscard]] std::size_t state_count() const {
    return std::size_t{all_met_ + 1} * lengths_ * runs_ * insert_states_;
  }
  [[nodiscard]] std::uint32_t length_of(std::uint32_t state) const {
    return state / insert_states_ / runs_ % lengths_;
  }
  // In any order: the states reachable, their moves and their endings.
  void tabulate_any_order();
  // Where the block of strings of each state and kind ends, as machine
  // words: for each state a 0, then the sums of its blocks in turn.
  template <typename Word>
  const std::vector<Word>& blocks_in_words();
  [[nodiscard]] static constexpr std::uint32_t start() { return 0; }
  // Applies a piece of `kinds` to the counts of `from`, into `to`.
  void advance(const std::vector<Kind>& kinds, const std::vector<Natural>& from,
               std::vector<Natural>& to) const;
  // The counts of endings for each state reachable after each piece of a
  // passphrase of `words` words.
  void tabulate(std::uint32_t words);
  // The 64-bit words numbering passphrases of `words` words keeps, and
  // those counting them works through, at most: {cells, work}.
  [[nodiscard]] std::array<std::uint64_t, 2> cost(std::uint32_t words) const;
  [[nodiscard]] std::uint32_t most_countable_words() const;
  // Where `state` is among those reachable before `piece`.
  [[nodiscard]] std::size_t position(std::size_t piece, std::uint32_t state) const;

  const PassphrasePieces& pieces_;
  bool countable_ = true;
  std::uint32_t most_words_ = 0;
  bool runs_matter_ = false;  // a form may repeat a character too often
  bool members_kept_ = false;
  std::vector<std::uint32_t> met_by_;  // for each character code
  std::uint32_t all_met_ = 0;
  std::uint32_t min_length_ = 1;
  std::uint32_t max_length_;
  std::uint32_t max_run_;
  // The dimensions of a state: requirements met, characters so far (or
  // none when no bound needs them; capped at the lower bound when only it
  // does), and the last joinable character with its run.
  std::uint32_t lengths_ = 1;
  bool bounded_ = false;  // lengths_ counts up to the upper bound
  std::uint32_t runs_ = 1;
  std::string joinable_;
  std::array<std::uint64_t, 3> dimensions_{1, 1, 1};  // requirements, lengths, runs
  std::vector<Kind> word_kinds_;
  std::vector<Kind> gap_kinds_;
  // total(): the counts after the last word of `counted_words_`.
  std::vector<Natural> row_;
  std::vector<Natural> scratch_;
  std::vector<Natural> totals_;  // by words, from 1
  bool empty_row_ = false;       // no state is reached any more
  // unrank(): for each piece, the states reachable before it and the
  // endings from each, for passphrases of tabulated_ words.
  std::uint32_t tabulated_ = 0;
  std::vector<std::vector<std::uint32_t>> reachable_;
  std::vector<std::vector<Natural>> endings_;
  Natural rest_;
  Natural block_;
  // In any order: how many gaps are put in, and states reachable from the
  // start with, for each kind (the words' then the gaps'), where it leads
  // (an index into reached_, or no_state) and the endings from each.
  bool any_order_ = false;
  std::uint32_t inserts_ = 0;
  std::uint32_t insert_states_ = 1;
  std::vector<std::uint32_t> reached_;
  std::vector<std::uint32_t> moves_;
  std::vector<std::uint8_t> ends_;           // whether a string may end there
  std::vector<std::uint32_t> sizes_;         // of each kind
  std::vector<std::uint64_t> reciprocals_;   // floor((2^64 - 1) / size), to divide by it
  std::vector<std::uint32_t> first_member_;  // of each kind, in choice_of_
  std::vector<std::uint32_t> choice_of_;     // forms, then gaps after the forms
  std::vector<Natural> any_order_endings_;
  std::vector<std::uint64_t> blocks64_;
#ifdef PASSGEN_WIDE_WORD
  std::vector<WideWord> blocks128_;
#endif
};

}  // namespace passgen
