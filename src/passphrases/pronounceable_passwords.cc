#include "passgen/passphrases/pronounceable_passwords.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <variant>

#include "passgen/passphrases/syllables.h"
#include "passgen/rules/password_counts.h"
#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

// Every character some allowed form of a syllable holds.
CharSet held_by(const PassphrasePieces& pieces) {
  if (pieces.listed_forms.empty()) {
    // Every syllable has the same forms: the table's facts tell.
    const WordFacts& facts = pieces.style.words.facts();
    const bool listed = pieces.stride == 1 || pieces.offset == 0;
    const bool title = pieces.stride == 1 || pieces.offset == 1;
    CharSet capitals;
    for (const char c : facts.firsts.characters()) {
      capitals.insert(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return facts.rests | (listed ? facts.firsts : CharSet()) | (title ? capitals : CharSet());
  }
  CharSet held;
  for (std::size_t form = 0; form < pieces.form_count(); ++form) {
    const std::uint32_t id = pieces.form_id(form);
    const std::string_view syllable = pieces.style.words[id >> 1U];
    for (const char c : syllable.substr(1)) {
      held.insert(c);
    }
    const char first = syllable[0];
    const bool capital = (id & 1U) != 0 && first >= 'a' && first <= 'z';
    held.insert(capital ? static_cast<char>(first - 'a' + 'A') : first);
  }
  return held;
}

PassphraseStyle style_of(const WordList& table, WordCase word_case) {
  PassphraseStyle style;
  style.words = table;
  style.word_case = word_case;
  style.separator = "";
  return style;
}

// Counts are kept for one length at a time: finding the length for a
// strength goes over many, each counted afresh in a moment, and the
// memory they would hold together shows in every such run.
constexpr std::size_t most_counts_kept = 1;

}  // namespace

PronounceablePasswords::PronounceablePasswords(UniformDraws& draws,
                                               std::optional<WordCase> word_case,
                                               const PasswordPolicy& policy)
    : PronounceablePasswords(draws, word_case, policy, syllables()) {}

PronounceablePasswords::PronounceablePasswords(UniformDraws& draws,
                                               std::optional<WordCase> word_case,
                                               const PasswordPolicy& policy,
                                               const WordList& syllable_table)
    : draws_(draws), policy_(policy) {
  const std::vector<CharSet> required = essential_requirements(policy.allowed, policy.required);
  auto fitted = fit_to_characters(style_of(syllable_table, word_case.value_or(WordCase::lower)),
                                  policy.allowed);
  if (std::holds_alternative<std::string>(fitted)) {
    problem_ = "no pronounceable password meets these settings: at most one of the " +
               std::to_string(syllable_table.size()) +
               " syllables is left, the others holding characters they do not allow";
    return;
  }
  pieces_ = std::get<PassphrasePieces>(std::move(fitted));
  CharSet held = held_by(pieces_);
  // Syllables in lower case cannot meet a requirement of capitals alone:
  // unless a case was asked for, they then start with a capital at random.
  if (!word_case && std::any_of(required.begin(), required.end(), [&](CharSet requirement) {
        return (requirement & held).empty();
      })) {
    auto random = fit_to_characters(style_of(syllable_table, WordCase::random), policy.allowed);
    if (auto* pieces = std::get_if<PassphrasePieces>(&random)) {
      const CharSet random_held = held_by(*pieces);
      if (std::any_of(required.begin(), required.end(), [&](CharSet requirement) {
            return (requirement & held).empty() && !(requirement & random_held).empty();
          })) {
        pieces_ = std::move(*pieces);
        held = random_held;
      }
    }
  }
  // The requirements that no syllable meets are met by characters put in.
  // None of those characters is in any syllable, so a password still reads
  // as syllables and such characters one way only.
  CharSet inserted;
  for (const CharSet requirement : required) {
    if ((requirement & held).empty()) {
      ++inserts_;
      inserted = inserted | requirement;
    }
  }
  inserted_from_ = inserted.characters();
  pieces_.gaps.clear();
  for (const char c : inserted_from_) {
    pieces_.gaps.emplace_back(1, c);
  }
  if (pieces_.gaps.empty()) {
    pieces_.gaps.emplace_back();  // never put in: the counts need a gap to read
  }
  shortest_syllable_ = static_cast<std::uint32_t>(pieces_.style.words.shortest());
  for (std::size_t form = 0; !pieces_.listed_forms.empty() && form < pieces_.form_count(); ++form) {
    shortest_syllable_ = std::min(
        shortest_syllable_, static_cast<std::uint32_t>(pieces_.form_size(pieces_.form_id(form))));
  }
  distinct_characters_ = static_cast<std::uint32_t>((held | inserted).characters().size());
  if (pieces_.style.words.longest() <= Piece{}.text.size()) {
    for (std::size_t form = 0; form < pieces_.form_count(); ++form) {
      Piece& piece = piece_texts_.emplace_back();
      piece.size =
          static_cast<std::uint32_t>(pieces_.write_form(pieces_.form_id(form), piece.text.data()));
    }
    for (const std::string& gap : pieces_.gaps) {
      piece_texts_.push_back({{gap.empty() ? '\0' : gap[0]}, 1});
    }
  }
}

LengthRange PronounceablePasswords::lengths() const {
  if (!problem_.empty()) {
    return {1, 0};
  }
  return {std::max(policy_.min_length, inserts_ + shortest_syllable_),
          std::min(policy_.max_length, longest_built_whole)};
}

PassphraseCounts& PronounceablePasswords::counts_for(std::uint32_t length) const {
  const auto found = counts_.find(length);
  if (found != counts_.end()) {
    return found->second;
  }
  if (counts_.size() >= most_counts_kept) {
    counts_.clear();
    prepared_ = nullptr;
  }
  PasswordPolicy exact = policy_;
  exact.min_length = exact.max_length = length;
  return counts_.try_emplace(length, pieces_, exact, PassphraseCounts::AnyOrder{inserts_})
      .first->second;
}

Natural PronounceablePasswords::total(std::uint32_t length) const {
  if (!problem_.empty() || !lengths().contains(length)) {
    return {};
  }
  PassphraseCounts& counts = counts_for(length);
  return counts.countable() ? counts.total() : Natural();
}

double PronounceablePasswords::bits(std::uint32_t length) const { return total(length).log2(); }

std::optional<std::uint32_t> PronounceablePasswords::length_for_bits(std::uint32_t bits) const {
  const LengthRange range = lengths();
  // A password holds at most distinct_characters_ characters in each
  // place, so shorter ones cannot reach the bits: start where they might.
  // (At least one: a password holds a character.)
  const auto per_character =
      std::max(1U, static_cast<std::uint32_t>(std::bit_width(distinct_characters_)));
  const std::uint64_t first = std::max<std::uint64_t>(range.shortest, bits / per_character);
  for (std::uint64_t length = first; length <= range.longest; ++length) {
    const auto at = static_cast<std::uint32_t>(length);
    if (total(at).bit_length() > bits) {
      return at;
    }
  }
  return std::nullopt;
}

std::uint32_t PronounceablePasswords::strongest_length() const {
  // The longest that can be counted and has a password; else the longest,
  // and refusal() tells why.
  const LengthRange range = lengths();
  for (std::uint32_t length = range.longest; length >= range.shortest && length > 0; --length) {
    if (!total(length).is_zero()) {
      return length;
    }
  }
  return range.longest;
}

std::optional<std::string> PronounceablePasswords::refusal(std::uint32_t length) const {
  if (!problem_.empty()) {
    return problem_;
  }
  if (!lengths().contains(length)) {
    return std::nullopt;
  }
  const PassphraseCounts& counts = counts_for(length);
  if (!counts.countable()) {
    return "too many " + counts.too_many() + " to count pronounceable passwords of " +
           std::to_string(length) + " characters";
  }
  if (total(length).is_zero()) {
    return "no pronounceable password of " + std::to_string(length) +
           " characters meets these settings";
  }
  return std::nullopt;
}

void PronounceablePasswords::prepare(std::uint32_t length) {
  if (prepared_ == nullptr || prepared_length_ != length) {
    prepared_ = &counts_for(length);
    const Natural& total = prepared_->total();
    total_bits_ = total.bit_length();
    total64_ = total.low_word();
#ifdef PASSGEN_WIDE_WORD
    Natural high = total;
    high >>= 64;
    total128_ = static_cast<WideWord>(high.low_word()) << 64U | total64_;
#endif
    prepared_length_ = length;
    choices_.resize(2 * std::size_t{length});  // a piece holds a character at least
  }
}

std::size_t PronounceablePasswords::choose(std::span<std::uint32_t> choices) {
  PassphraseCounts& counts = *prepared_;
  if (total_bits_ <= 64) {
    return counts.unrank_any_order(draws_.index_below(total64_), choices);
  }
#ifdef PASSGEN_WIDE_WORD
  if (total_bits_ <= 128) {
    return counts.unrank_any_order(draws_.index_below(total128_), choices);
  }
#endif
  draws_.index_below(counts.total(), index_, bytes_);
  const std::size_t made = counts.unrank_any_order(index_, choices);
  index_.wipe();
  return made;
}

std::array<std::size_t, 2> PronounceablePasswords::choose_two(
    std::array<std::span<std::uint32_t>, 2> choices) {
  PassphraseCounts& counts = *prepared_;
  if (total_bits_ <= 64) {
    const std::uint64_t first = draws_.index_below(total64_);
    return counts.unrank_any_order(std::array{first, draws_.index_below(total64_)}, choices);
  }
#ifdef PASSGEN_WIDE_WORD
  if (total_bits_ <= 128) {
    const WideWord first = draws_.index_below(total128_);
    return counts.unrank_any_order(std::array{first, draws_.index_below(total128_)}, choices);
  }
#endif
  const std::size_t first = choose(choices[0]);
  return {first, choose(choices[1])};
}

std::size_t PronounceablePasswords::write_text(std::span<const std::uint32_t> choices,
                                               char* text) const {
  std::size_t at = 0;
  if (!piece_texts_.empty()) {
    // Eight bytes a piece, the text having room for them past its end.
    for (const std::uint32_t choice : choices) {
      const Piece& piece = piece_texts_[choice];
      std::memcpy(text + at, piece.text.data(), piece.text.size());
      at += piece.size;
    }
    return at;
  }
  const auto forms = static_cast<std::uint32_t>(pieces_.form_count());
  for (const std::uint32_t choice : choices) {
    if (choice < forms) {
      at += pieces_.write_form(pieces_.form_id(choice), text + at);
    } else {
      text[at++] = pieces_.gaps[choice - forms][0];
    }
  }
  return at;
}

void PronounceablePasswords::write(std::uint32_t length, OutputBuffer& out) {
  prepare(length);
  text_.resize(std::size_t{length} + Piece{}.text.size());
  const std::span<std::uint32_t> choices(choices_.data(), length);
  const std::size_t size = write_text(choices.first(choose(choices)), text_.data());
  // The password stays here until the next overwrites it or forget()
  // wipes it: the output buffer holds it as long.
  out.write(std::string_view(text_.data(), size));
}

void PronounceablePasswords::write_lines(std::uint32_t length, std::uint32_t count,
                                         OutputBuffer& out) {
  // Short passwords are made many at once and written line by line, as
  // passwords of characters are: a failing draw comes before any line of
  // its batch is begun. Each is exactly `length` long.
  constexpr std::size_t batch = 4096;
  if (length > batch / 4) {
    PasswordMaker::write_lines(length, count, out);
    return;
  }
  prepare(length);
  text_.resize(batch + Piece{}.text.size());
  const std::span<std::uint32_t> first(choices_.data(), length);
  const std::span<std::uint32_t> second(choices_.data() + length, length);
  while (count > 0) {
    const std::uint32_t lines = std::min<std::uint32_t>(count, batch / length);
    for (std::uint32_t line = 0; line + 1 < lines; line += 2) {
      const auto [one, other] = choose_two({first, second});
      char* const text = text_.data() + std::size_t{line} * length;
      write_text(first.first(one), text);
      write_text(second.first(other), text + length);
    }
    if (lines % 2 != 0) {
      write_text(first.first(choose(first)), text_.data() + std::size_t{lines - 1} * length);
    }
    const std::span<const char> made(text_.data(), std::size_t{lines} * length);
    out.write_lines(made, length);
    wipe(text_.data(), made.size());
    count -= lines;
  }
}

void PronounceablePasswords::forget() {
  wipe(text_.data(), text_.size());
  wipe(choices_.data(), choices_.size() * sizeof(std::uint32_t));
  index_.wipe();
}

std::string PronounceablePasswords::drawn_from() const {
  if (!problem_.empty()) {
    return "";
  }
  std::string line = std::to_string(pieces_.style.words.size()) + " syllables, in " +
                     std::to_string(pieces_.form_count()) + " forms";
  if (inserts_ > 0) {
    line += "; " + std::to_string(inserts_) + (inserts_ == 1 ? " character" : " characters") +
            " put in, from '" + visible_excerpt(inserted_from_) + "'";
  }
  return line;
}

}  // namespace passgen
