#include "passgen/rules/password_counts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "policies.h"

namespace passgen {
namespace {

using testing::meets;
using testing::policy;

// Every string of `length` allowed characters that meets the policy.
std::set<std::string> every_allowed(const PasswordPolicy& policy, std::size_t length) {
  const std::string alphabet = policy.allowed.characters();
  std::set<std::string> allowed;
  std::vector<std::size_t> digits(length, 0);
  for (;;) {
    std::string password;
    for (const std::size_t digit : digits) {
      password += alphabet[digit];
    }
    if (meets(policy, password)) {
      allowed.insert(password);
    }
    std::size_t i = 0;
    while (i < length && ++digits[i] == alphabet.size()) {
      digits[i++] = 0;
    }
    if (i == length) {
      return allowed;
    }
  }
}

// Small settings: requirements that overlap, an OR-group, limits on
// repeats, one character, and requirements that no short password meets.
const struct Small {
  std::string name;
  PasswordPolicy policy;
  std::size_t longest;
} small[] = {
    {"two single characters", policy("abc", {"a", "b"}), 6},
    {"overlapping requirements, at most two in a row", policy("abcd", {"ab", "bc"}, 2), 6},
    {"an OR-group and no repeat", policy("abcde", {"ab", "e"}, 1), 5},
    {"no requirement, at most two in a row", policy("ab", {}, 2), 9},
    {"one character, at most three in a row", policy("a", {}, 3), 5},
    {"four classes, as -y asks", policy("Aa1!x", {"A", "a", "1", "!"}), 6},
    {"eight single characters", policy("abcdefgh", {"a", "b", "c", "d", "e", "f", "g"}), 7},
    // [ade] alone and [ab] with [ac] both avoid three characters, with
    // opposite signs: their terms cancel until [ade] is met.
    {"terms that cancel until one requirement is met", policy("abcde", {"ab", "ac", "ade"}, 2), 5},
};

TEST(PasswordCounts, TotalsAgreeWithCountingEveryString) {
  for (const Small& c : small) {
    const PasswordCounts counts(c.policy);
    for (std::uint32_t length = 1; length <= c.longest; ++length) {
      EXPECT_EQ(counts.total(length), Natural(every_allowed(c.policy, length).size()))
          << c.name << ", length " << length;
    }
  }
}

TEST(PasswordCounts, IndicesNumberEveryAllowedPasswordOnce) {
  for (const Small& c : small) {
    PasswordCounts counts(c.policy);
    for (std::uint32_t length = 1; length <= c.longest; ++length) {
      const std::set<std::string> expected = every_allowed(c.policy, length);
      std::set<std::string> numbered;
      std::string password(length, '\0');
      for (std::uint64_t index = 0; index < expected.size(); ++index) {
        counts.unrank(Natural(index), password);
        numbered.insert(password);
      }
      EXPECT_EQ(numbered, expected) << c.name << ", length " << length;
    }
  }
}

TEST(PasswordCounts, NumbersTheSameWhetherItKeepsItsCountsOrNot) {
  const PasswordPolicy nine =
      policy("abcdefghijk", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, 2);
  PasswordCounts kept(nine);
  PasswordCounts worked_out(nine, 0);
  const Natural total = kept.total(12);
  ASSERT_EQ(total, worked_out.total(12));
  std::string first(12, '\0');
  std::string second(12, '\0');
  const Natural step(total.low_word() / 97 + 1);  // the total fits in 64 bits
  for (Natural index; index < total; index += step) {
    kept.unrank(index, first);
    worked_out.unrank(index, second);
    ASSERT_EQ(first, second);
    ASSERT_TRUE(meets(nine, first)) << first;
    if (index.low_word() % 5 == 0) {
      kept.forget();  // as before a wait: the same numbers after
    }
  }
  // Worked out one length at a time or from the series that numbering
  // keeps, the totals agree.
  for (std::uint32_t length = 0; length <= 14; ++length) {
    EXPECT_EQ(kept.total(length), PasswordCounts(nine).total(length)) << length;
  }
}

TEST(PasswordCounts, AllowsWhatThePolicyAllows) {
  for (const Small& c : small) {
    const PasswordCounts counts(c.policy);
    const std::string alphabet = c.policy.allowed.characters();
    for (const std::string& password : {alphabet, std::string(3, alphabet[0]), alphabet + alphabet,
                                        std::string(alphabet.rbegin(), alphabet.rend())}) {
      EXPECT_EQ(counts.allows(password), meets(c.policy, password)) << c.name << ": " << password;
    }
  }
}

// The count by the plainest step-by-step method: for each position, how
// many prefixes end in each state (requirements met so far, last
// character, length of its run). It takes time that grows with 2^k * n * m
// per position, which is why the program counts another way.
Natural count_step_by_step(const PasswordPolicy& policy, std::size_t length) {
  const std::string alphabet = policy.allowed.characters();
  const std::size_t n = alphabet.size();
  const std::size_t k = policy.required.size();
  const std::size_t limit = policy.max_consecutive.value_or(length);
  const auto index = [&](std::size_t met, std::size_t last, std::size_t run) {
    return (met * n + last) * (limit + 1) + run;
  };
  std::vector<Natural> states((std::size_t{1} << k) * n * (limit + 1));
  const auto met_by = [&](char c) {
    std::size_t met = 0;
    for (std::size_t i = 0; i < k; ++i) {
      met |= policy.required[i].contains(c) ? std::size_t{1} << i : 0;
    }
    return met;
  };
  for (std::size_t c = 0; c < n; ++c) {
    states[index(met_by(alphabet[c]), c, 1)] += Natural(1);
  }
  for (std::size_t position = 1; position < length; ++position) {
    std::vector<Natural> next(states.size());
    for (std::size_t met = 0; met < (std::size_t{1} << k); ++met) {
      for (std::size_t last = 0; last < n; ++last) {
        for (std::size_t run = 1; run <= limit; ++run) {
          const Natural& ways = states[index(met, last, run)];
          for (std::size_t c = 0; c < n && !ways.is_zero(); ++c) {
            const std::size_t run_after = c == last ? run + 1 : 1;
            if (run_after <= limit) {
              next[index(met | met_by(alphabet[c]), c, run_after)] += ways;
            }
          }
        }
      }
    }
    states = std::move(next);
  }
  Natural total;
  for (std::size_t last = 0; last < n; ++last) {
    for (std::size_t run = 1; run <= limit; ++run) {
      total += states[index((std::size_t{1} << k) - 1, last, run)];
    }
  }
  return total;
}

TEST(PasswordCounts, LongPasswordsCountAsStepByStep) {
  // Counts of hundreds of bits, beyond listing.
  const struct {
    std::string name;
    PasswordPolicy policy;
    std::size_t length;
  } cases[] = {
      {"three classes, at most two in a row", policy("ABab12-", {"Ab", "12", "-"}, 2), 60},
      {"overlapping classes, no repeat", policy("abcdefghij", {"abc", "cde", "j"}, 1), 80},
      {"no limit on repeats", policy("abcdefghij", {"a", "bc"}), 70},
  };
  for (const auto& c : cases) {
    const PasswordCounts counts(c.policy);
    for (const std::size_t length : {std::size_t{1}, std::size_t{4}, c.length / 2, c.length}) {
      EXPECT_EQ(counts.total(static_cast<std::uint32_t>(length)),
                count_step_by_step(c.policy, length))
          << c.name << ", length " << length;
    }
  }
}

TEST(PasswordCounts, ARequirementThatNothingMeetsAllowsNothing) {
  PasswordPolicy impossible = policy("ab");
  impossible.required.push_back(CharSet::of("z"));
  const PasswordCounts counts(impossible);
  for (std::uint32_t length = 0; length <= 4; ++length) {
    EXPECT_TRUE(counts.total(length).is_zero());
  }
  EXPECT_EQ(PasswordCounts(policy("ab", {}, 1)).total(0), Natural(1));
}

}  // namespace
}  // namespace passgen
