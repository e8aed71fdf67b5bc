#include "passgen/passphrases/passphrases.h"

#include <algorithm>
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
}

std::uint32_t Passphrases::separators() const {
  return style_.separator_set.empty() ? 1 : static_cast<std::uint32_t>(style_.separator_set.size());
}

double Passphrases::bits(std::uint32_t length) const {
  return length * binary_log(static_cast<double>(forms_)) +
         (length - 1) * binary_log(static_cast<double>(separators()));
}

std::optional<std::uint32_t> Passphrases::length_for_bits(std::uint32_t bits) const {
  // forms^n * separators^(n - 1) grows with n and is at least forms^n, so
  // the fewest words lie between 1 and the fewest for forms alone: found
  // by halving, each step decided exactly.
  std::uint64_t high = *shortest_power_reaching(forms_, bits);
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

void Passphrases::write_form(std::uint32_t form, OutputBuffer& out) {
  const WordList& words = style_.words;
  const auto listed = static_cast<std::uint32_t>(words.size());
  std::string_view word;
  bool title = style_.word_case == WordCase::title;
  if (form < listed) {
    word = words[form];
  } else {
    word = words[titled_.empty() ? form - listed : titled_[form - listed]];
    title = true;
  }
  if (title && small_letter(word[0])) {
    const char capital = static_cast<char>(word[0] - 'a' + 'A');
    out.write(std::string_view(&capital, 1));
    word.remove_prefix(1);
  }
  out.write(word);
}

void Passphrases::write(std::uint32_t length, OutputBuffer& out) {
  // A gap and the word after it are drawn as one number below their
  // product when that fits a draw: half as many draws, the same bits.
  const std::uint64_t gaps = separators();
  const std::uint64_t pair = gaps * forms_;
  for (std::uint32_t written = 0; written < length; ++written) {
    if (written == 0) {
      write_form(draws_.below(forms_), out);
      continue;
    }
    std::uint32_t form = 0;
    std::uint32_t gap = 0;
    if (pair <= UniformDraws::largest_count) {
      const std::uint32_t both = draws_.below(pair);
      gap = static_cast<std::uint32_t>(both % gaps);
      form = static_cast<std::uint32_t>(both / gaps);
    } else {
      gap = draws_.below(gaps);
      form = draws_.below(forms_);
    }
    out.write(style_.separator_set.empty() ? std::string_view(style_.separator)
                                           : std::string_view(style_.separator_set).substr(gap, 1));
    write_form(form, out);
  }
}

}  // namespace passgen
