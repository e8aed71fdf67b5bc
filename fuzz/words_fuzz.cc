// Reads arbitrary bytes as a word file for --word-list, the first byte
// choosing the case and the separators. Checks that reading ends, that an
// accepted list holds 2 or more distinct printable words, that an error
// names a line within the file and shows no byte a terminal could act on,
// that the list's facts are those of its words, and that deciding whether
// the settings write a passphrase two ways ends with an answer (within its
// limit on pairs).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_checks.h"
#include "passgen/passphrases/passphrase_parsing.h"
#include "passgen/passphrases/word_list.h"

namespace {

using fuzz::check_shown;
using fuzz::fail;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto read = passgen::read_word_list(std::string(text));
  if (const auto* error = std::get_if<passgen::WordListError>(&read)) {
    check_shown(error->message);
    if (error->line > static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1) {
      fail("an error names a line past the end");
    }
    return 0;
  }
  const passgen::WordList& words = std::get<passgen::WordList>(read);
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word.empty() || word.size() > passgen::longest_word) {
      fail("a word is empty or too long");
    }
    for (const char c : word) {
      if (c <= ' ' || c > '~') {
        fail("a word holds a blank or a byte outside printable ASCII");
      }
    }
    seen.insert(word);
  }
  if (seen.size() != words.size() || words.size() < 2) {
    fail("a list holds a word twice or fewer than two");
  }
  // The facts, whichever way the file was read, are those of its words.
  passgen::WordFacts facts;
  facts.shortest = passgen::longest_word;
  for (const std::string_view word : seen) {
    facts.firsts.insert(word.front());
    facts.rests = facts.rests | passgen::CharSet::of(word.substr(1));
    facts.shortest = std::min(facts.shortest, word.size());
    facts.longest = std::max(facts.longest, word.size());
  }
  if (!(facts == words.facts())) {
    fail("the list's facts are not those of its words");
  }
  static constexpr const char* separators[] = {"-", "", " ", "--", "1"};
  passgen::PassphraseStyle style{words, static_cast<passgen::WordCase>(choice % 3),
                                 separators[(choice / 3) % 5], ""};
  if ((choice / 15) % 2 == 1) {
    style.separator_set = "-0123456789";
  }
  if (const auto problem = passgen::find_two_ways(style)) {
    check_shown(*problem);
  }
  return 0;
}
