#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "passgen/base/wipe.h"
#include "passgen/numbers/natural.h"
#include "passgen/rules/char_set.h"
#include "passgen/rules/password_policy.h"

namespace passgen {

// Whether `text` holds a character of every requirement and repeats none
// more than `max_run` times in a row: `met_by` gives, for each character
// code below 128, the requirements (as bits) it meets, `all_met` all of
// them. Passwords and passphrases under rules are checked alike.
bool meets_requirements_and_runs(std::span<const char> text, std::span<const std::uint32_t> met_by,
                                 std::uint32_t all_met, std::uint32_t max_run);

// Counts, exactly, the passwords of each length that a policy allows, and
// numbers them: unrank() gives the password with a given index, so that an
// index drawn uniformly below total() gives every allowed password with
// exactly the same probability. Nothing here is random.
//
// Requirements ("at least one of these") are counted by inclusion and
// exclusion: of the strings allowed by everything else, take away those
// that miss one requirement, add back those that miss two, and so on. A
// string that misses a set S of requirements is a string over the allowed
// characters outside their union, so every term only depends on the size b
// of that alphabet. The limit on repeats is counted by the runs of equal
// characters: E_b(n), the number of strings of n characters over b that
// start with a character other than a given one, or are empty, summed over
// lengths up to n, gives every count the terms need. So at most 96 series
// of E_b are ever needed, one for each size; total() works out the terms
// of one length alone, and only unrank() keeps the series, as far as the
// passwords it numbers are long.
class PasswordCounts {
 public:
  // Unless told otherwise, unrank() keeps up to this many counts of the
  // ways to end a password between calls: a run of passwords of one length
  // asks for the same ones again and again.
  static constexpr std::size_t default_kept_endings = std::size_t{1} << 16;

  explicit PasswordCounts(const PasswordPolicy& policy,
                          std::size_t kept_endings = default_kept_endings);

  // The number of allowed passwords of `length` characters.
  [[nodiscard]] Natural total(std::uint32_t length) const;

  // Writes the allowed password with this index (below total() of
  // password.size()) to `password`. Passwords are numbered in a fixed
  // order, each once.
  void unrank(const Natural& index, std::span<char> password);

  // Whether a password of allowed characters meets the requirements and the
  // limit on repeats.
  [[nodiscard]] bool allows(std::span<const char> password) const;

  // Wipes what numbering passwords left behind: the counts kept, which
  // tell which requirements the passwords had met where, and the scratch
  // numbers.
  void forget();

 private:
  struct Atom {
    std::uint32_t met = 0;  // which requirements its characters meet
    std::string characters;
  };
  // coefficient * (strings over an alphabet of `size`)
  struct Term {
    std::size_t size = 0;
    std::int64_t coefficient = 0;
  };
  using Terms = SecretVector<Term>;

  // The sum over the subsets of these requirements of their signs in
  // inclusion and exclusion, by how many characters their union holds:
  // pairs of that count and the sum, the empty subset's (0, 1) included.
  [[nodiscard]] SecretVector<std::pair<std::size_t, std::int64_t>> avoided_by(
      std::uint32_t subsets_of) const;

  // The terms that count completions which meet every requirement not in
  // `met`.
  [[nodiscard]] Terms work_out_terms(std::uint32_t met);
  const Terms& terms(std::uint32_t met);

  // E_b(n) and E_b(n - max_run), the latter 0 where n < max_run: from the
  // series when they reach n, else worked out here.
  void run_sums(std::size_t b, std::uint32_t n, Natural& at_n, Natural& before) const;

  // Extends the series of every size to `length`.
  void tabulate(std::uint32_t length);

  // Sets `count` to the number of ways to end a password with `remaining`
  // more characters after one that met `met` and may repeat `repeats` more
  // times in a row.
  void count_endings(std::uint32_t met, std::uint32_t repeats, std::uint32_t remaining,
                     Natural& count);

  // The same for an ending after a character that has just started its
  // run, kept when there is room.
  const Natural& fresh_endings(std::uint32_t met, std::uint32_t remaining);

  std::uint32_t max_run_;  // the limit on repeats, or the largest number
  std::size_t alphabet_size_;
  std::vector<CharSet> required_;
  std::uint32_t all_met_ = 0;
  std::vector<Atom> atoms_;
  // The requirements in groups linked by shared characters, as bit masks.
  std::vector<std::uint32_t> linked_;
  std::vector<std::uint32_t> met_by_;  // for each character code
  std::vector<std::size_t> sizes_;     // the alphabet sizes some term has
  Terms totals_;                       // the terms of total(): nothing met yet
  // E_b(0..tabulated_) for each size b of sizes_, once unrank() needs them.
  std::vector<std::vector<Natural>> runs_;
  std::uint32_t tabulated_ = 0;
  std::size_t kept_endings_;
  SecretMap<std::uint32_t, Terms> terms_;  // by `met`
  Terms terms_scratch_;                    // when terms_ is full
  // avoided_by() of the requirements of a group that are not met yet.
  SecretMap<std::uint32_t, SecretVector<std::pair<std::size_t, std::int64_t>>> group_sums_;
  SecretMap<std::uint64_t, Natural> fresh_;  // by `met` and `remaining`
  // Scratch, so that drawing allocates nothing once the numbers have grown.
  Natural positive_, negative_, block_, fresh_scratch_, repeat_;
};

}  // namespace passgen
