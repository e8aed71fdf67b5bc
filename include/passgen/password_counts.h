#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "passgen/char_set.h"
#include "passgen/natural.h"
#include "passgen/password_policy.h"

namespace passgen {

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
// lengths up to n, gives every count the terms need.
class PasswordCounts {
 public:
  // Counts passwords of up to `longest` characters.
  PasswordCounts(const PasswordPolicy& policy, std::uint32_t longest);

  [[nodiscard]] std::uint32_t longest() const { return longest_; }

  // Counts passwords of up to `longest` characters as well.
  void extend(std::uint32_t longest);

  // The number of allowed passwords of `length` characters (up to longest).
  [[nodiscard]] Natural total(std::uint32_t length) const;

  // Writes the allowed password with this index (below total() of
  // password.size()) to `password`. Passwords are numbered in a fixed
  // order, each once.
  void unrank(const Natural& index, std::span<char> password);

  // Whether a password of allowed characters meets the requirements and the
  // limit on repeats.
  [[nodiscard]] bool allows(std::span<const char> password) const;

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

  // The terms that count completions which meet every requirement not in
  // `met`, kept once worked out.
  const std::vector<Term>& terms(std::uint32_t met);
  [[nodiscard]] std::vector<Term> work_out_terms(std::uint32_t met) const;

  // Sets `count` to the number of ways to end a password with `remaining`
  // more characters after one that met `met` and may repeat `repeats` more
  // times in a row.
  void count_endings(std::uint32_t met, std::uint32_t repeats, std::uint32_t remaining,
                     Natural& count);

  // The same for an ending after a character that has just started its
  // run, kept once worked out when there are not too many of them: a run
  // of passwords of one length asks for the same ones again and again.
  const Natural& fresh_endings(std::uint32_t met, std::uint32_t remaining);

  std::uint32_t longest_ = 0;
  std::uint32_t max_run_;  // the limit on repeats, or the largest number
  std::size_t alphabet_size_;
  std::vector<CharSet> required_;
  std::uint32_t all_met_ = 0;
  std::vector<Atom> atoms_;
  std::vector<std::uint32_t> met_by_;  // for each character code
  // E_b(n) for n from 0 to longest, for each alphabet size b that occurs.
  std::vector<std::vector<Natural>> runs_;
  std::vector<std::optional<std::vector<Term>>> terms_;  // by `met`
  std::vector<std::optional<Natural>> fresh_;            // by `met` and `remaining`, or empty
  // Scratch, so that drawing allocates nothing once the numbers have grown.
  Natural positive_, negative_, block_, fresh_scratch_, repeat_;
};

}  // namespace passgen
