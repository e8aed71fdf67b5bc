#pragma once

#include <string>
#include <string_view>

#include "passgen/passphrases/word_list.h"

namespace passgen {

// How a word is written: as the list has it, with its first character a
// capital where that is a small letter, or either of the two at random.
enum class WordCase { lower, title, random };

// The form `word` takes in title case.
inline std::string title_form(std::string_view word) {
  std::string form(word);
  if (!form.empty() && form[0] >= 'a' && form[0] <= 'z') {
    form[0] = static_cast<char>(form[0] - 'a' + 'A');
  }
  return form;
}

// What a passphrase is made of: the words, their case, and what stands
// between two words: `separator`, or, where `separator_set` is not empty,
// one character of it drawn for each gap. The makers draw by it, the
// two-ways check and the pieces a policy leaves read it, and the command
// line fills it in.
struct PassphraseStyle {
  WordList words = WordList::large();
  WordCase word_case = WordCase::lower;
  std::string separator = "-";
  std::string separator_set;

  bool operator==(const PassphraseStyle&) const = default;
};

}  // namespace passgen
