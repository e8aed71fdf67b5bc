#include "passgen/passwords/constrained_passwords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fakes.h"
#include "passgen/random/system_random.h"
#include "policies.h"
#include "statistics.h"

namespace passgen {
namespace {

using Method = ConstrainedPasswords::Method;
using testing::chi_square;
using testing::chi_square_limit;
using testing::meets;
using testing::options;
using testing::policy;
using testing::SplitMix;

// How many strings of `length` characters of the policy meet it, listed.
std::size_t count_allowed(const PasswordPolicy& policy, std::size_t length) {
  const std::string alphabet = policy.allowed.characters();
  std::size_t count = 0;
  std::string password(length, alphabet[0]);
  std::vector<std::size_t> digits(length, 0);
  for (;;) {
    for (std::size_t i = 0; i < length; ++i) {
      password[i] = alphabet[digits[i]];
    }
    count += meets(policy, password) ? 1 : 0;
    std::size_t i = 0;
    while (i < length && ++digits[i] == alphabet.size()) {
      digits[i++] = 0;
    }
    if (i == length) {
      return count;
    }
  }
}

using Draw = std::function<std::string(std::size_t length)>;

// Draws 300 passwords for each allowed one and checks that each drawn
// password is allowed and that they are spread as evenly as chance allows.
void expect_uniform(const PasswordPolicy& policy, std::size_t length, const Draw& draw,
                    const std::string& name) {
  const std::size_t allowed = count_allowed(policy, length);
  std::map<std::string, std::size_t> counts;
  for (std::size_t i = 0; i < 300 * allowed; ++i) {
    const std::string password = draw(length);
    ASSERT_TRUE(meets(policy, password)) << name << ": " << password;
    ++counts[password];
  }
  EXPECT_LT(chi_square(counts, allowed), chi_square_limit(allowed - 1))
      << name << ": " << counts.size() << " of " << allowed << " drawn";
}

// Settings small enough to list every allowed password.
const struct {
  std::string name;
  PasswordPolicy policy;
  std::size_t length;
} small[] = {
    {"overlapping requirements", policy("abcd", {"ab", "bc"}), 3},
    {"an OR-group and a single character", policy("abcde", {"ab", "e"}), 3},
    {"at most two in a row", policy("abc", {"a"}, 2), 4},
    {"no repeat at all", policy("abcd", {"d"}, 1), 4},
    {"no repeat, two requirements", policy("abcde", {"a", "de"}, 1), 5},
    {"four classes, as -y asks", policy("Aa1!", {"A", "a", "1", "!"}), 5},
    // Most candidates refused, so that most bits come from what refused
    // ones give back: by the first requirement alone, and by classes.
    {"one character of eight", policy("abcdefgh", {"a"}), 2},
    {"two of six, in classes", policy("abcdef", {"a", "bc"}), 2},
};

std::string name_of(Method method) {
  switch (method) {
    case Method::retry:
      return "retrying";
    case Method::runs_then_retry:
      return "runs, then retrying";
    case Method::by_index:
      return "by index";
  }
  return "";
}

TEST(ConstrainedPasswords, EveryMethodMakesEveryAllowedPasswordEquallyLikely) {
  for (const auto& c : small) {
    for (const Method method : {Method::retry, Method::runs_then_retry, Method::by_index}) {
      if (method == Method::runs_then_retry && !c.policy.max_consecutive) {
        continue;  // it draws under a limit on repeats
      }
      SplitMix fixed;
      SystemRandom system;
      for (ByteSource* source :
           {static_cast<ByteSource*>(&fixed), static_cast<ByteSource*>(&system)}) {
        RandomPool pool(*source);
        UniformDraws draws(pool);
        ConstrainedPasswords maker(draws, c.policy);
        const Draw draw = [&](std::size_t length) {
          std::string password(length, '\0');
          maker.fill(password, method);
          return password;
        };
        expect_uniform(c.policy, c.length, draw, c.name + ", " + name_of(method));
      }
    }
  }
}

TEST(ConstrainedPasswords, TheSameTestCatchesPlacingAndShuffling) {
  // What two popular managers do for "at least one of each": one character
  // of each class, the rest from all, then a shuffle. Passwords with more
  // than one 'a' come out too rarely.
  const PasswordPolicy with_a = policy("abc", {"a"});
  SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  PasswordGenerator any(draws, with_a.allowed);
  const Draw place_and_shuffle = [&](std::size_t length) {
    std::string password(length, 'a');
    any.fill(std::span(password).subspan(1));
    std::vector<std::uint8_t> swaps(length);
    pool.take(swaps);
    for (std::size_t i = length - 1; i > 0; --i) {
      std::swap(password[i], password[swaps[i] % (i + 1)]);
    }
    return password;
  };
  const std::size_t allowed = count_allowed(with_a, 3);
  std::map<std::string, std::size_t> counts;
  for (std::size_t i = 0; i < 300 * allowed; ++i) {
    ++counts[place_and_shuffle(3)];
  }
  EXPECT_GT(chi_square(counts, allowed), chi_square_limit(allowed - 1));
}

TEST(ConstrainedPasswords, PicksTheMethodThatKeepsTheMostStrings) {
  SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  const std::string all = classes::printable.characters();
  const std::vector<std::string_view> eight = {"a", "b", "c", "d", "e", "f", "g", "h"};
  const ConstrainedPasswords rare(draws, policy(all, eight));
  EXPECT_EQ(rare.method_for(8), Method::by_index);  // one string in 10^11
  EXPECT_EQ(rare.method_for(1024), Method::retry);
  // With no repeat, strings drawn under that limit give back what a
  // refusal does not depend on, where nearly all of them qualify; at 200
  // characters, a third do, and the classes that refusals give away
  // would cost a sixth of the bits.
  const ConstrainedPasswords no_repeat(draws, policy(all, eight, 1));
  EXPECT_EQ(no_repeat.method_for(8), Method::by_index);
  EXPECT_EQ(no_repeat.method_for(200), Method::by_index);
  EXPECT_EQ(no_repeat.method_for(1024), Method::runs_then_retry);
  // Where refusals would cost more than 5 % of the bits, by index.
  PasswordPolicy seven = policy(all.substr(1), {"7"});
  EXPECT_EQ(ConstrainedPasswords(draws, seven).method_for(4), Method::by_index);
  EXPECT_EQ(ConstrainedPasswords(draws, seven).method_for(400), Method::retry);
  PasswordPolicy y = policy(all.substr(1));
  for (const CharSet set : {classes::upper, classes::lower, classes::digit, classes::punctuation}) {
    y.required.push_back(set);
  }
  const ConstrainedPasswords common(draws, y);
  EXPECT_EQ(common.method_for(16), Method::retry);
  EXPECT_NEAR(common.bits(16), 16 * std::log2(94.0) + std::log2(0.8192), 0.05);
}

TEST(ConstrainedPasswords, EveryMethodSpendsHardlyMoreBitsThanThePasswordsCarry) {
  // Over many passwords the bytes drawn stay within 5 % of log2 of the
  // number of allowed ones: a refused candidate gives back what its
  // refusal says nothing about, and an index costs about its own bits.
  const std::string all = classes::printable.characters();
  PasswordPolicy y = policy(all.substr(1));
  for (const CharSet set : {classes::upper, classes::lower, classes::digit, classes::punctuation}) {
    y.required.push_back(set);
  }
  PasswordPolicy default_y = policy(pass, {"!"});
  for (const CharSet set : {classes::upper, classes::lower, classes::digit}) {
    default_y.required.push_back(set);
  }
  PasswordPolicy y_no_repeat = y;
  y_no_repeat.max_consecutive = 1;
  const struct {
    std::string name;
    PasswordPolicy policy;
    std::uint32_t length;
    Method method;
    int passwords;
  } cases[] = {
      {"as -y asks", y, 16, Method::retry, 200'000},
      {"one '!' among the default characters", default_y, 16, Method::by_index, 20'000},
      {"one '!' among the default characters, long", default_y, 64, Method::retry, 50'000},
      {"as -y asks, short", y, 6, Method::by_index, 20'000},
      {"one character in a hundred", policy(all.substr(1), {"7"}), 100, Method::retry, 20'000},
      {"as -y asks, no repeat", y_no_repeat, 16, Method::runs_then_retry, 200'000},
      {"no repeat, a hundred", policy(all.substr(1), {"7", "8"}, 1), 100, Method::runs_then_retry,
       20'000},
  };
  for (const auto& c : cases) {
    SplitMix source;
    RandomPool pool(source);
    UniformDraws draws(pool);
    ConstrainedPasswords maker(draws, c.policy);
    ASSERT_EQ(maker.method_for(c.length), c.method) << c.name;
    std::string password(c.length, '\0');
    for (int i = 0; i < c.passwords; ++i) {
      maker.fill(password);
    }
    const double least = c.passwords * maker.bits(c.length) / 8;
    EXPECT_LE(static_cast<double>(source.drawn), 1.05 * least + RandomPool::block_size)
        << c.name << ": " << static_cast<double>(source.drawn) / least << " times the least";
  }
}

TEST(ConstrainedPasswords, PasswordsOfPublishedStyleRulesMeetThem) {
  const std::string texts[] = {
      "minlength: 8; maxlength: 20; max-consecutive: 2; required: lower, upper; required: digit;",
      "minlength: 8; required: digit; required: [- !\"#$&'()*+,.:;<=>?@[^_`{|}~]]; "
      "allowed: lower, upper;",
      "minlength: 6; maxlength: 12; required: lower; required: upper; required: digit; "
      "allowed: [-_.]",
      "minlength: 4; maxlength: 4; allowed: digit; max-consecutive: 1",
      "required: [a]; required: [b]; required: [c]; required: [d]; required: [e]; "
      "required: [f]; required: [g]; required: [h]; allowed: ascii-printable",
      "minlength: 12; required: upper, digit; required: special; max-consecutive: 3",
  };
  for (const std::string& text : texts) {
    const PasswordRules rules = std::get<PasswordRules>(parse_rules(text));
    const PasswordPolicy policy = std::get<PasswordPolicy>(make_policy(options(rules)));
    SystemRandom random;
    RandomPool pool(random);
    UniformDraws draws(pool);
    auto maker = make_character_maker(draws, policy);
    const LengthRange lengths = maker->lengths();
    ASSERT_FALSE(lengths.empty()) << text;
    for (const std::uint32_t length :
         {lengths.shortest, std::min(lengths.shortest + 7, lengths.longest), lengths.longest}) {
      for (int i = 0; i < 50; ++i) {
        testing::StringSink sink;
        OutputBuffer out(sink, {});
        maker->write(length, out);
        out.flush();
        // Checked against the rules as parsed, not the policy made of them.
        PasswordPolicy as_written = policy;
        as_written.allowed = rules.characters();
        as_written.required = rules.required;
        EXPECT_TRUE(meets(as_written, sink.text)) << text << ": " << sink.text;
        EXPECT_EQ(sink.text.size(), length);
      }
    }
  }
}

}  // namespace
}  // namespace passgen
