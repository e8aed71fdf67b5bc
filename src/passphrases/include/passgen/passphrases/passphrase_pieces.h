#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "passgen/passphrases/passphrase_style.h"
#include "passgen/rules/char_set.h"

namespace passgen {

// What a passphrase may be made of when only some characters are allowed:
// the words with a form whose every character is allowed, and the
// separators likewise. A word or separator holding any other character is
// never drawn.
struct PassphrasePieces {
  // The style with only those words and separators left.
  PassphraseStyle style;
  // The allowed forms of the words left, numbered from 0: every form that
  // the case writes, once (a word whose title form is itself has one), as
  // (index << 1) | title. Where every word has the same forms, as in the
  // built-in lists, form f is f * stride + offset; else `listed_forms`
  // holds them.
  std::vector<std::uint32_t> listed_forms;
  std::size_t implicit_forms = 0;
  std::uint32_t stride = 1;
  std::uint32_t offset = 0;
  // What may stand between two words: the separator, or each character
  // of the separator set left.
  std::vector<std::string> gaps;
  std::size_t listed_words = 0;  // in the list before any was left out
  std::size_t given_gaps = 0;    // separators before any was left out

  [[nodiscard]] std::size_t form_count() const {
    return listed_forms.empty() ? implicit_forms : listed_forms.size();
  }
  [[nodiscard]] std::uint32_t form_id(std::size_t form) const {
    return listed_forms.empty() ? static_cast<std::uint32_t>(form) * stride + offset
                                : listed_forms[form];
  }

  // The text of a form.
  [[nodiscard]] std::string form(std::uint32_t id) const;
  [[nodiscard]] std::size_t form_size(std::uint32_t id) const {
    return style.words[id >> 1U].size();
  }
  // Writes the text of a form to `out`, which has room for it; returns
  // its size.
  std::size_t write_form(std::uint32_t id, char* out) const {
    const std::string_view word = style.words[id >> 1U];
    // Words are short: two overlapping 8-byte moves beat a call to memmove.
    if (word.size() >= 8 && word.size() <= 16) {
      std::memcpy(out, word.data(), 8);
      std::memcpy(out + word.size() - 8, word.data() + word.size() - 8, 8);
    } else if (word.size() >= 4 && word.size() < 8) {
      std::memcpy(out, word.data(), 4);
      std::memcpy(out + word.size() - 4, word.data() + word.size() - 4, 4);
    } else {
      std::copy(word.begin(), word.end(), out);
    }
    if ((id & 1U) != 0 && word[0] >= 'a' && word[0] <= 'z') {
      out[0] = static_cast<char>(word[0] - 'a' + 'A');
    }
    return word.size();
  }

  // Appends the text of a form to `text`.
  template <typename Text>
  void append_form(std::uint32_t id, Text& text) const {
    const std::string_view word = style.words[id >> 1U];
    const std::size_t start = text.size();
    text.insert(text.end(), word.begin(), word.end());
    if ((id & 1U) != 0 && word[0] >= 'a' && word[0] <= 'z') {
      text[start] = static_cast<char>(word[0] - 'a' + 'A');
    }
  }
};

// The pieces of `style` whose characters are all in `allowed`, or the
// problem when fewer than two words or no separator is left.
std::variant<PassphrasePieces, std::string> fit_to_characters(const PassphraseStyle& style,
                                                              CharSet allowed);

}  // namespace passgen
