/*
 * Turns a passphrase style and a policy into passphrases that keep every rule, and explains in
 * words why some settings or lengths allow none. The constructor fits the word forms and
 * separators to the allowed characters, measures them and sets up exact counting. The questions
 * about lengths and strength are then answered from those counts. If fitting fails, only a message
 * is kept and there are no counts, so refusal() has to come before any call that reads them.
 * write() settles on a drawing method once per number of words, has fill() build the text, and
 * wipes it after output.
 */
#include "passgen/passphrases/constrained_passphrases.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <utility>

#include "passgen/base/failure.h"
#include "passgen/numbers/binary_log.h"
#include "passgen/random/uniform_draws.h"
#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

constexpr CharSet letters = classes::upper | classes::lower;

// "a digit", "a symbol", "one of 'xyz'".
std::string name_of(CharSet requirement, CharSet allowed) {
  const std::pair<CharSet, const char*> names[] = {
      {classes::upper, "a capital"},  {classes::lower, "a small letter"},
      {classes::digit, "a digit"},    {classes::punctuation, "a symbol"},
      {classes::special, "a symbol"},
  };
  for (const auto& [set, name] : names) {
    // Compared after narrowing to what is allowed: if the only digits allowed are 0 to 4, a
    // requirement of just those five is still called "a digit". The first match wins.
    if (requirement == (set & allowed)) {
      return name;
    }
  }
  return "one of '" + visible_excerpt(requirement.characters()) + "'";
}

// The option that can bring in a character of `requirement`, if one can:
// a separator for `words` words (0 when not yet known) needs two.
std::string hint_for(CharSet requirement, const PassphraseStyle& style, std::uint32_t words) {
  // Words supply the letters, so only what is left of the requirement could come from a separator.
  // One word has no gap to put it in, while 0 words passes the test below because the number is
  // still open.
  const CharSet between = requirement - letters;
  if (!between.empty() && style.separator_set.empty() && words != 1) {
    const std::string what = between.subset_of(classes::digit)     ? "digits"
                             : between.subset_of(classes::special) ? "symbols"
                                                                   : "such characters";
    return "; --separator-set can put " + what + " between the words";
  }
  if (!(requirement & classes::upper).empty() && style.word_case == WordCase::lower) {
    return "; --case=title or --case=random can start words with a capital";
  }
  return "";
}

// Characters other than small letters stay as they are: a and 7 become A and 7.
CharSet capitals_of(CharSet characters) {
  CharSet capitals = characters - classes::lower;
  for (char c = 'a'; c <= 'z'; ++c) {
    if (characters.contains(c)) {
      capitals.insert(static_cast<char>(c - 'a' + 'A'));
    }
  }
  return capitals;
}

// Every character some form of a word holds.
CharSet forms_characters(const PassphrasePieces& pieces) {
  const WordFacts& facts = pieces.style.words.facts();
  if (pieces.listed_forms.empty()) {
    // Every word has the same forms: as listed, in title form or both.
    const bool listed = pieces.stride == 1 || pieces.offset == 0;
    // Stride 1 takes in both forms. Otherwise the offset picks one: 0 for words as listed, 1 for
    // title forms.
    const bool title = pieces.stride == 1 || pieces.offset == 1;
    return facts.rests | (listed ? facts.firsts : CharSet()) |
           (title ? capitals_of(facts.firsts) : CharSet());
  }
  // Title form changes only the first letter, so the remaining characters can be taken from the
  // facts at once and just the first one is worked out per form.
  CharSet characters = facts.rests;
  for (std::size_t form = 0; form < pieces.form_count(); ++form) {
    const std::uint32_t id = pieces.form_id(form);
    // An id is twice the word's index, plus 1 for the title form: id 7 is word 3 with a capital.
    const char first = pieces.style.words[id >> 1U][0];
    const bool capital = (id & 1U) != 0 && first >= 'a' && first <= 'z';
    characters.insert(capital ? static_cast<char>(first - 'a' + 'A') : first);
  }
  return characters;
}

// For 0 the text is empty, so the message speaks of passphrases of any length.
std::string of_words(std::uint32_t words) {
  return words == 0 ? "" : " of " + std::to_string(words) + (words == 1 ? " word" : " words");
}

std::string bound(const std::string& by, const char* fallback, std::uint32_t value) {
  return (by.empty() ? std::string(fallback) : by) + " of " + std::to_string(value) +
         (value == 1 ? " character" : " characters");
}

}  // namespace

// Failure is not thrown but kept for refusal(). A style that cannot be fitted leaves problem_ set
// and counts_ empty; pieces that cannot be counted, or a requirement no piece meets, leave
// longest_words_ at 0, which makes lengths() an empty range.
ConstrainedPassphrases::ConstrainedPassphrases(UniformDraws& draws, const PassphraseStyle& style,
                                               const PasswordPolicy& policy, BoundNames bounds)
    : draws_(draws),
      policy_(policy),
      large_list_(style.words == WordList::large()),
      bounds_(std::move(bounds)),
      required_(essential_requirements(policy.allowed, policy.required)) {
  auto fitted = fit_to_characters(style, policy.allowed);
  if (auto* problem = std::get_if<std::string>(&fitted)) {
    problem_ = std::move(*problem);
    return;
  }
  pieces_ = std::get<PassphrasePieces>(std::move(fitted));
  held_ = forms_characters(pieces_);
  if (pieces_.listed_forms.empty()) {
    shortest_form_ = static_cast<std::uint32_t>(pieces_.style.words.shortest());
    longest_form_ = static_cast<std::uint32_t>(pieces_.style.words.longest());
  } else {
    // Both start from a real form, not from 0, which would stay the minimum for good.
    shortest_form_ = longest_form_ =
        static_cast<std::uint32_t>(pieces_.form_size(pieces_.form_id(0)));
    for (std::size_t form = 0; form < pieces_.form_count(); ++form) {
      const auto size = static_cast<std::uint32_t>(pieces_.form_size(pieces_.form_id(form)));
      shortest_form_ = std::min(shortest_form_, size);
      longest_form_ = std::max(longest_form_, size);
    }
  }
  shortest_gap_ = longest_gap_ = static_cast<std::uint32_t>(pieces_.gaps[0].size());
  for (const std::string& gap : pieces_.gaps) {
    shortest_gap_ = std::min(shortest_gap_, static_cast<std::uint32_t>(gap.size()));
    longest_gap_ = std::max(longest_gap_, static_cast<std::uint32_t>(gap.size()));
  }
  // The separators' characters must be in held_ before unmet_requirement() is asked below, or a
  // digit found only in separators would seem out of reach.
  for (const std::string& gap : pieces_.gaps) {
    held_ = held_ | CharSet::of(gap);
  }
  // The counts refer to pieces_, so the pieces must be final here and stay unchanged afterwards.
  counts_.emplace(pieces_, policy_);
  if (!counts_->countable() || unmet_requirement(0)) {
    return;
  }
  // Up to where the shortest pieces still fit the upper bound, and the
  // passphrases can be counted.
  longest_words_ = counts_->most_words();
  // With forms of at least 3 characters, gaps of at least 1 and a maximum of 20, six words need 23
  // and five need 19, so this stops at 5. Testing for 0 first keeps the subtraction from wrapping.
  while (longest_words_ > 0 && std::uint64_t{longest_words_} * shortest_form_ +
                                       std::uint64_t{longest_words_ - 1} * shortest_gap_ >
                                   policy_.max_length) {
    --longest_words_;
  }
}

LengthRange ConstrainedPassphrases::lengths() const {
  if (lengths_) {
    return *lengths_;
  }
  // Counted only when asked for, so that a number of words refused
  // outright costs no counting. From where the longest pieces first reach
  // the lower bound: fewer words would only find none.
  std::uint32_t words = 1;
  // With forms of at most 8 characters, gaps of at most 1 and a minimum of 20, two words reach 17
  // and three reach 26, so counting starts at 3.
  while (words <= longest_words_ &&
         std::uint64_t{words} * longest_form_ + std::uint64_t{words - 1} * longest_gap_ <
             policy_.min_length) {
    ++words;
  }
  while (words <= longest_words_ && counts_->total(words).is_zero()) {
    ++words;
  }
  // If no number of words works, the shortest ends up one above the longest, and loops over the
  // range do nothing. Only the lower end is known to have a count above zero; refusal() judges the
  // others one by one.
  lengths_ = LengthRange{words, longest_words_};
  return *lengths_;
}

double ConstrainedPassphrases::bits(std::uint32_t length) const {
  return counts_->total(length).log2();
}

std::optional<std::uint32_t> ConstrainedPassphrases::length_for_bits(std::uint32_t bits) const {
  const LengthRange range = lengths();
  for (std::uint32_t words = range.shortest; words <= range.longest; ++words) {
    // A bit length above `bits` means a count of at least 2^bits: for 10 bits, 1024 has length 11
    // and passes, 1023 has length 10 and does not.
    if (counts_->total(words).bit_length() > bits) {
      return words;
    }
  }
  return std::nullopt;
}

std::uint32_t ConstrainedPassphrases::strongest_length() const {
  const LengthRange range = lengths();
  std::uint32_t strongest = range.shortest;
  for (std::uint32_t words = range.shortest + 1; words <= range.longest; ++words) {
    // More words can mean fewer passphrases once the maximum length bites, so each count is
    // compared. On a tie the fewer words stay.
    if (counts_->total(words) > counts_->total(strongest)) {
      strongest = words;
    }
  }
  return strongest;
}

std::optional<std::string> ConstrainedPassphrases::unmet_requirement(std::uint32_t words) const {
  for (const CharSet requirement : required_) {
    // One shared character is enough here. Whether all requirements can be met together within the
    // length is left to the exact count.
    if ((requirement & held_).empty()) {
      return "no passphrase" + of_words(words) + " holds " + name_of(requirement, policy_.allowed) +
             hint_for(requirement, pieces_.style, words);
    }
  }
  return std::nullopt;
}

// The order matters: problem_ comes first because counts_ is empty when it is set, and
// countability comes before anything that asks for a total.
std::optional<std::string> ConstrainedPassphrases::refusal(std::uint32_t length) const {
  if (!problem_.empty()) {
    return problem_;
  }
  if (!counts_->countable()) {
    return "too many " + counts_->too_many() +
           " together to count passphrases exactly (more than " +
           std::to_string(PassphraseCounts::most_states) + " cases)";
  }
  if (length > most_words_built_whole) {
    return "invalid word count '" + std::to_string(length) +
           "': passphrases under rules are built whole, of at most " +
           std::to_string(most_words_built_whole) + " words";
  }
  if (auto unmet = unmet_requirement(length)) {
    return unmet;
  }
  const std::uint32_t countable = counts_->most_words();
  const std::string beyond = countable < most_words_built_whole
                                 ? "; with " + counts_->too_many() +
                                       " like these, passphrases are counted exactly only up to " +
                                       std::to_string(countable) +
                                       (countable == 1 ? " word" : " words")
                                 : "";
  // Length 0 asks why no number of words works. This branch gives a message in every case, so it
  // suits only an empty lengths().
  if (length == 0) {
    const std::uint32_t longest = lengths().longest;
    if (longest == 0 && countable > 0) {
      // Not even one word: why one word does not do.
      return length_refusal(1).value_or("no passphrase meets these settings");
    }
    return "no passphrase of up to " + std::to_string(longest) + " words meets these settings" +
           beyond;
  }
  // The cap was checked above, so getting here means `countable` is below it and `beyond` holds
  // the explanation.
  if (length > countable) {
    return "invalid word count '" + std::to_string(length) + "'" + beyond;
  }
  return length_refusal(length);
}

std::optional<std::string> ConstrainedPassphrases::length_refusal(std::uint32_t length) const {
  // Needs at least one word, since length - 1 would wrap at 0. The two size checks come before the
  // count because they are cheap and give a more precise reason.
  const std::uint64_t shortest =
      std::uint64_t{length} * shortest_form_ + std::uint64_t{length - 1} * shortest_gap_;
  if (shortest > policy_.max_length) {
    return "no passphrase" + of_words(length) + " fits " +
           bound(bounds_.max_length, "the maxlength", policy_.max_length) +
           (large_list_ ? "; --word-list=short has shorter words" : "");
  }
  const std::uint64_t longest =
      std::uint64_t{length} * longest_form_ + std::uint64_t{length - 1} * longest_gap_;
  if (longest < policy_.min_length) {
    return "no passphrase" + of_words(length) + " reaches " +
           bound(bounds_.min_length, "the minlength", policy_.min_length);
  }
  if (counts_->total(length).is_zero()) {
    return "no passphrase" + of_words(length) + " meets these settings";
  }
  return std::nullopt;
}

ConstrainedPassphrases::Method ConstrainedPassphrases::method_for(std::uint32_t words) const {
  // Retrying where it is quicker than an index, and loses at most 5 % of
  // the bits a passphrase carries.
  const double drawn = words * binary_log(static_cast<double>(pieces_.form_count())) +
                       (words - 1) * binary_log(static_cast<double>(pieces_.gaps.size()));
  // 1024 forms and 2 gaps give four words 4 * 10 + 3 * 1 = 43 bits drawn. If 42 bits are allowed,
  // the difference of -1 means half the candidates qualify.
  const double log2_allowed = counts_->total(words).log2();
  // The second test may have to go through every piece, so it runs only if the first holds.
  return retrying_pays(log2_allowed - drawn) &&
                 bits_lost_retrying(words, log2_allowed, drawn) <= 0.05 * log2_allowed
             ? Method::retry
             : Method::by_index;
}

void ConstrainedPassphrases::write(std::uint32_t length, OutputBuffer& out) {
  if (length >= methods_.size()) {
    methods_.resize(std::size_t{length} + 1);
  }
  if (!methods_[length]) {
    methods_[length] = method_for(length);
  }
  fill(length, *methods_[length], passphrase_);
  out.write(std::string_view(passphrase_.data(), passphrase_.size()));
  // fill() has already wiped the room beyond the final size, so this covers the rest of the text.
  wipe(passphrase_.data(), passphrase_.size());
}

// fill() sizes its buffer by this, so it must not fall below any passphrase it can build.
std::uint64_t ConstrainedPassphrases::most_bytes(std::uint32_t length) const {
  return length == 0
             ? 0
             : std::uint64_t{length} * longest_form_ + std::uint64_t{length - 1} * longest_gap_;
}

// Clears what came from random draws. The chosen methods, classes and shares stay, as they follow
// from the settings alone.
void ConstrainedPassphrases::forget() {
  for (auto* digits : {&form_draws_, &gap_draws_}) {
    // These exist only once a passphrase has been drawn by retrying.
    if (*digits) {
      (*digits)->forget();
    }
  }
  wipe(passphrase_.data(), passphrase_.size());
  wipe(choices_.data(), choices_.size() * sizeof(std::uint32_t));
  wipe(bytes_.data(), bytes_.size());
  index_.wipe();
}

std::string ConstrainedPassphrases::drawn_from() const {
  const std::string gaps = pieces_.style.separator_set.empty()
                               ? "separator '" + visible_excerpt(pieces_.style.separator) + "'"
                               : std::to_string(pieces_.gaps.size()) + " of " +
                                     std::to_string(pieces_.given_gaps) + " separators left: '" +
                                     visible_excerpt(pieces_.style.separator_set) + "'";
  return std::to_string(pieces_.style.words.size()) + " of " +
         std::to_string(pieces_.listed_words) + " words left, in " +
         std::to_string(pieces_.form_count()) + " forms; " + gaps;
}

}  // namespace passgen
