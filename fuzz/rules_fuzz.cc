// Parses arbitrary text as password rules and checks that the parser ends,
// that what it accepts is well formed, that an error points inside the
// text, and that the rules it read, written out again in the language,
// read back the same. Then it draws a password of the shortest allowed
// length, and a passphrase of the fewest words of a small list, by both
// exact methods, and checks them against the rules as read.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "fakes.h"
#include "fuzz_checks.h"
#include "passgen/passphrases/constrained_passphrases.h"
#include "passgen/passwords/constrained_passwords.h"
#include "passgen/passwords/password_maker.h"
#include "passgen/rules/password_rules.h"
#include "policies.h"

namespace {

using fuzz::fail;

// A class in brackets: '-' first, ']' last and doubled.
std::string bracketed(passgen::CharSet set) {
  std::string members = set.characters();
  std::string text = "[";
  if (set.contains('-')) {
    text += '-';
  }
  for (const char c : members) {
    if (c != '-' && c != ']') {
      text += c;
    }
  }
  // The closing bracket; a member ']' goes just before it.
  text += set.contains(']') ? "]]" : "]";
  // An empty class is written as one that holds only a byte that is left out.
  return set.empty() ? "[\x01]" : text;
}

std::string written(const passgen::PasswordRules& rules) {
  std::string text;
  if (rules.min_length) {
    text += "minlength: " + std::to_string(*rules.min_length) + ";";
  }
  if (rules.max_length) {
    text += "maxlength: " + std::to_string(*rules.max_length) + ";";
  }
  if (rules.max_consecutive) {
    text += "max-consecutive: " + std::to_string(*rules.max_consecutive) + ";";
  }
  for (const passgen::CharSet set : rules.required) {
    text += "required: " + bracketed(set) + ";";
  }
  if (rules.names_characters) {
    text += "allowed: " + bracketed(rules.named) + ";";
  }
  return text;
}

// What the rules say as they were read, before the policy is made of them.
passgen::PasswordPolicy as_written(const passgen::PasswordRules& rules) {
  passgen::PasswordPolicy policy;
  policy.allowed = rules.characters();
  policy.required = rules.required;
  policy.max_consecutive = rules.max_consecutive;
  policy.min_length = rules.min_length.value_or(1);
  policy.max_length = rules.max_length.value_or(passgen::longest_length);
  return policy;
}

void draw_and_check(const passgen::PasswordRules& rules) {
  passgen::CharacterOptions options;
  options.rules = rules;
  const auto made = passgen::make_policy(options);
  if (!std::holds_alternative<passgen::PasswordPolicy>(made)) {
    return;
  }
  passgen::PasswordPolicy policy = std::get<passgen::PasswordPolicy>(made);
  if (!policy.constrained()) {
    policy.max_consecutive = passgen::longest_built_whole;  // counted all the same
  }
  passgen::testing::SplitMix random;
  passgen::RandomPool pool(random);
  passgen::UniformDraws draws(pool);
  passgen::ConstrainedPasswords maker(draws, policy);
  const passgen::LengthRange lengths = maker.lengths();
  if (lengths.empty() || lengths.shortest > 40) {
    return;
  }
  for (const auto method : {passgen::ConstrainedPasswords::Method::by_index,
                            passgen::ConstrainedPasswords::Method::retry}) {
    if (method == passgen::ConstrainedPasswords::Method::retry &&
        maker.method_for(lengths.shortest) != method) {
      continue;  // retrying could take for ever
    }
    std::string password(lengths.shortest, '\0');
    maker.fill(password, method);
    if (!passgen::testing::meets(as_written(rules), password)) {
      fail("a drawn password breaks the rules");
    }
  }
}

void draw_passphrase_and_check(const passgen::PasswordRules& rules) {
  passgen::CharacterOptions options;
  options.rules = rules;
  const auto made = passgen::make_policy(options, passgen::classes::printable);
  if (!std::holds_alternative<passgen::PasswordPolicy>(made)) {
    return;
  }
  // Words of each kind of character, runs within and across them.
  static const auto words =
      std::get<passgen::WordList>(passgen::read_word_list("ab\nBc\n3d\nx-y\nzz\nq!\naa\n"));
  const passgen::PassphraseStyle style{words, passgen::WordCase::random, "-", "-1! "};
  passgen::testing::SplitMix random;
  passgen::RandomPool pool(random);
  passgen::UniformDraws draws(pool);
  passgen::ConstrainedPassphrases maker(draws, style, std::get<passgen::PasswordPolicy>(made));
  const passgen::LengthRange lengths = maker.lengths();
  if (lengths.empty()) {
    if (!maker.refusal(0)) {
      fail("no word count serves, and no reason is given");
    }
    return;
  }
  if (maker.refusal(lengths.shortest) || !maker.refusal(lengths.longest + 1)) {
    fail("the range of word counts and the refusals disagree");
  }
  passgen::SecretVector<char> passphrase;
  for (const auto method : {passgen::ConstrainedPassphrases::Method::by_index,
                            passgen::ConstrainedPassphrases::Method::retry}) {
    if (method == passgen::ConstrainedPassphrases::Method::retry &&
        maker.method_for(lengths.shortest) != method) {
      continue;  // retrying could take for ever
    }
    maker.fill(lengths.shortest, method, passphrase);
    if (!passgen::testing::meets(as_written(rules),
                                 std::string_view(passphrase.data(), passphrase.size()))) {
      fail("a drawn passphrase breaks the rules");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto result = passgen::parse_rules(text);
  if (const auto* error = std::get_if<passgen::RulesError>(&result)) {
    if (error->column < 1 || error->column > size + 1 || error->message.empty()) {
      fail("an error points outside the text");
    }
    return 0;
  }
  const auto& rules = std::get<passgen::PasswordRules>(result);
  if (rules.required.size() > passgen::max_requirements) {
    fail("too many requirements accepted");
  }
  if (rules.min_length && rules.max_length && *rules.min_length > *rules.max_length) {
    fail("minlength above maxlength accepted");
  }
  for (const passgen::CharSet set : rules.required) {
    if (set.empty() || !set.subset_of(rules.characters())) {
      fail("a requirement is empty or holds a character that is not allowed");
    }
  }
  auto again = passgen::parse_rules(written(rules));
  // Whether a blank stood in brackets is a matter of how the text was
  // written, which writing out in brackets does not keep.
  if (auto* read_back = std::get_if<passgen::PasswordRules>(&again)) {
    read_back->blank_named = rules.blank_named;
  }
  if (!std::holds_alternative<passgen::PasswordRules>(again) ||
      std::get<passgen::PasswordRules>(again) != rules) {
    fail("the rules written out read back otherwise");
  }
  draw_and_check(rules);
  draw_passphrase_and_check(rules);
  return 0;
}
