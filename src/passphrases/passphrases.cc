/*
 * Turns drawn numbers into passphrases: each number picks a word form, and between words a
 * separator. The constructor fixes how many forms there are and sets up the draws, and form_of()
 * maps a form number back to its word and capital. The strength functions count with the same
 * number of forms and separators that the draws use. write() makes one passphrase piece by piece,
 * while write_lines() makes long runs from a table of ready forms.
 */
#include "passgen/passphrases/passphrases.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "passgen/base/wipe.h"
#include "passgen/numbers/binary_log.h"
#include "passgen/numbers/strength.h"
#include "passgen/random/uniform_draws.h"

namespace passgen {

namespace {

bool small_letter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

Passphrases::Passphrases(UniformDraws& draws, PassphraseStyle style)
    : draws_(draws), style_(std::move(style)) {
  const WordList& words = style_.words;
  forms_ = static_cast<std::uint32_t>(words.size());
  // Forms are numbered with the listed words first, then the title forms. titled_ maps the second
  // part back to words, since a word that starts with no small letter has no title form of its
  // own. When every word has one, the map would be the identity, so it is emptied and form_of()
  // subtracts instead.
  if (style_.word_case == WordCase::random) {
    for (std::uint32_t i = 0; i < words.size(); ++i) {
      if (small_letter(words[i][0])) {
        titled_.push_back(i);
      }
    }
    forms_ += static_cast<std::uint32_t>(titled_.size());
    if (titled_.size() == words.size()) {
      titled_ = {};
    }
  }
  first_forms_.emplace(draws_, forms_);
  // The product is taken in 64 bits, as it may not fit in 32. One of pairs_ and gaps_ is set,
  // never both.
  const std::uint64_t pair = std::uint64_t{forms_} * separators();
  if (pair < UniformDraws::largest_count) {
    pairs_.emplace(draws_, static_cast<std::uint32_t>(pair));
  } else {
    gaps_.emplace(draws_, separators());
  }
}

std::uint32_t Passphrases::separators() const {
  return style_.separator_set.empty() ? 1 : static_cast<std::uint32_t>(style_.separator_set.size());
}

// Needs a length of at least 1: length - 1 is unsigned and would wrap at 0.
double Passphrases::bits(std::uint32_t length) const {
  return length * binary_log(static_cast<double>(forms_)) +
         (length - 1) * binary_log(static_cast<double>(separators()));
}

std::optional<std::uint32_t> Passphrases::length_for_bits(std::uint32_t bits) const {
  // forms^n * separators^(n - 1) grows with n and is at least forms^n, so
  // the fewest words lie between 1 and the fewest for forms alone: found
  // by halving, each step decided exactly.
  std::uint64_t high = *shortest_power_reaching(forms_, bits);
  // high always reaches the bits and everything below low falls short. With 7776 forms, 10
  // separators and 60 bits, forms alone need 5 words; 3 words give about 45 bits, 4 give about 62,
  // so the answer is 4.
  std::uint64_t low = 1;
  if (high <= 1) {
    return static_cast<std::uint32_t>(high);
  }
  while (low < high) {
    const std::uint64_t middle = low + (high - low) / 2;
    if (powers_reach(forms_, middle, separators(), middle - 1, bits)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return static_cast<std::uint32_t>(low);
}

std::uint64_t Passphrases::most_bytes(std::uint32_t length) const {
  const std::uint64_t gap = style_.separator_set.empty() ? style_.separator.size() : 1;
  return length == 0 ? 0 : length * std::uint64_t{style_.words.longest()} + (length - 1) * gap;
}

// For the list ab, Cd, ef in random case, titled_ is {0, 2} and there are 5 forms: form 4 is
// titled_[1], word 2, written Ef.
std::pair<std::string_view, bool> Passphrases::form_of(std::uint32_t form) const {
  const WordList& words = style_.words;
  const auto listed = static_cast<std::uint32_t>(words.size());
  if (form < listed) {
    const std::string_view word = words[form];
    return {word, style_.word_case == WordCase::title && small_letter(word[0])};
  }
  const std::string_view word = words[titled_.empty() ? form - listed : titled_[form - listed]];
  return {word, small_letter(word[0])};
}

void Passphrases::write_form(std::uint32_t form, OutputBuffer& out) {
  auto [word, capital] = form_of(form);
  if (capital) {
    const char capital = static_cast<char>(word[0] - 'a' + 'A');
    out.write(std::string_view(&capital, 1));
    word.remove_prefix(1);
  }
  out.write(word);
}

void Passphrases::write(std::uint32_t length, OutputBuffer& out) {
  const std::uint32_t gaps = separators();
  for (std::uint32_t written = 0; written < length; ++written) {
    if (written == 0) {
      write_form(first_forms_->next(), out);
      continue;
    }
    std::uint32_t form = 0;
    std::uint32_t gap = 0;
    if (gaps == 1) {
      form = first_forms_->next();
    } else if (pairs_) {
      // One number below forms * gaps holds both choices, each pair exactly once: with 10
      // separators, 47 is separator 7 and form 4.
      const std::uint32_t both = pairs_->next();
      gap = static_cast<std::uint32_t>(both % gaps);
      form = static_cast<std::uint32_t>(both / gaps);
    } else {
      gap = gaps_->next();
      form = first_forms_->next();
    }
    out.write(style_.separator_set.empty() ? std::string_view(style_.separator)
                                           : std::string_view(style_.separator_set).substr(gap, 1));
    write_form(form, out);
  }
}

std::vector<char> Passphrases::form_slots() const {
  std::vector<char> slots(std::size_t{forms_} * slot_size);
  for (std::uint32_t form = 0; form < forms_; ++form) {
    const auto [word, capital] = form_of(form);
    char* slot = slots.data() + std::size_t{form} * slot_size;
    std::copy(word.begin(), word.end(), slot);
    if (capital) {
      slot[0] = static_cast<char>(slot[0] - 'a' + 'A');
    }
    // The last byte of a slot holds the word's size, so a word must be shorter than slot_size;
    // write_lines() checks this before it asks for the table.
    slot[slot_size - 1] = static_cast<char>(word.size());
  }
  return slots;
}

void Passphrases::write_lines(std::uint32_t length, std::uint32_t count, OutputBuffer& out) {
  // Many passphrases of short words: each form is laid out once in a
  // fixed slot, so that a word costs one 16-byte copy, and each line is
  // put together before it is written. A run too short to repay the
  // table, or words too long for a slot, go word by word.
  constexpr std::uint32_t worth_a_table = 4096;
  constexpr std::size_t line_size = 512;
  const std::size_t gap_size = style_.separator_set.empty() ? style_.separator.size() : 1;
  // The spare slot_size is for the last word, whose copy may run past the end of the text.
  if (count < worth_a_table || style_.words.longest() >= slot_size || gap_size > slot_size ||
      most_bytes(length) + slot_size > line_size) {
    PasswordMaker::write_lines(length, count, out);
    return;
  }
  const std::vector<char> slots = form_slots();
  const std::uint32_t gaps = separators();
  std::array<char, line_size> line;  // NOLINT(*-member-init): written before it is read
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t size = 0;
    const auto put_form = [&](std::uint32_t form) {
      const char* slot = slots.data() + std::size_t{form} * slot_size;
      // Copies the whole slot but moves on by the word's size only, so the next piece overwrites
      // the padding and the size byte.
      std::memcpy(line.data() + size, slot, slot_size);
      size += static_cast<unsigned char>(slot[slot_size - 1]);
    };
    put_form(first_forms_->next());
    for (std::uint32_t word = 1; word < length; ++word) {
      std::uint32_t form = 0;
      if (gaps == 1) {
        std::memcpy(line.data() + size, style_.separator.data(), gap_size);
        form = first_forms_->next();
      } else {
        std::uint32_t gap = 0;
        if (pairs_) {
          const std::uint32_t both = pairs_->next();
          gap = both % gaps;
          form = both / gaps;
        } else {
          gap = gaps_->next();
          form = first_forms_->next();
        }
        line[size] = style_.separator_set[gap];
      }
      size += gap_size;
      put_form(form);
    }
    out.write_lines(std::span<const char>(line.data(), size), size);
  }
  // The line held drawn passphrases; the slots hold every form whatever was drawn, so they need no
  // wiping.
  wipe(line.data(), line.size());
}

void Passphrases::forget() {
  first_forms_->forget();
  for (auto* digits : {&pairs_, &gaps_}) {
    if (*digits) {
      (*digits)->forget();
    }
  }
}

}  // namespace passgen
