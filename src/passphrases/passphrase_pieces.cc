#include "passgen/passphrases/passphrase_pieces.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

bool small_letter(char c) { return c >= 'a' && c <= 'z'; }

bool all_in(std::string_view text, CharSet allowed) {
  return std::all_of(text.begin(), text.end(), [&](char c) { return allowed.contains(c); });
}

// A list of the given words, in their order.
WordList list_of(const WordList& words, const std::vector<std::uint32_t>& kept) {
  std::string text;
  for (const std::uint32_t index : kept) {
    text.append(words[index]).push_back('\n');
  }
  // The words come from a valid list: distinct, each a valid word.
  return std::get<WordList>(read_word_list(std::move(text)));
}

// The forms of the words whose characters `allowed` holds, into `pieces`,
// with the list cut down to those words; or why too few are left.
std::optional<std::string> fit_words(const PassphraseStyle& style, CharSet allowed,
                                     PassphrasePieces& pieces) {
  const WordList& words = style.words;
  // Which forms of each word the case writes and the characters allow.
  std::vector<std::uint32_t> kept;
  std::vector<std::uint8_t> allowed_forms;  // bit 0: as listed, bit 1: title form
  for (std::uint32_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    const bool rest_allowed = all_in(word.substr(1), allowed);
    const bool titled = small_letter(word[0]);
    const char capital = titled ? static_cast<char>(word[0] - 'a' + 'A') : word[0];
    const bool as_listed = rest_allowed && allowed.contains(word[0]);
    const bool title = rest_allowed && allowed.contains(capital);
    std::uint8_t forms = 0;
    switch (style.word_case) {
      case WordCase::lower:
        forms = as_listed ? 1 : 0;
        break;
      case WordCase::title:
        forms = title ? 2 : 0;
        break;
      case WordCase::random:
        forms = static_cast<std::uint8_t>((as_listed ? 1 : 0) | (title && titled ? 2 : 0));
        break;
    }
    if (forms != 0) {
      kept.push_back(i);
      allowed_forms.push_back(forms);
    }
  }
  if (kept.size() < 2) {
    return std::string(kept.empty() ? "no word" : "one word alone") + " of the list's " +
           std::to_string(words.size()) + " is left: " + (kept.empty() ? "each" : "every other") +
           " holds a character these settings do not allow";
  }
  if (kept.size() < words.size()) {
    pieces.style.words = list_of(words, kept);
  }
  pieces.listed_forms.reserve(2 * kept.size());
  for (std::uint32_t i = 0; i < kept.size(); ++i) {
    for (std::uint32_t title = 0; title < 2; ++title) {
      if ((allowed_forms[i] >> title & 1U) != 0) {
        pieces.listed_forms.push_back(i << 1U | title);
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::string PassphrasePieces::form(std::uint32_t id) const {
  std::string text;
  append_form(id, text);
  return text;
}

std::variant<PassphrasePieces, std::string> fit_to_characters(const PassphraseStyle& style,
                                                              CharSet allowed) {
  PassphrasePieces pieces;
  pieces.style = style;
  const WordList& words = style.words;
  pieces.listed_words = words.size();
  // Mostly every character of the list is allowed, capitals too: then
  // every form is, and the list's facts tell.
  if ((words.facts().characters() | classes::upper).subset_of(allowed)) {
    // Each word as listed, or in title form, or both where the title
    // form differs from it.
    if (style.word_case != WordCase::random || words.facts().firsts.subset_of(classes::lower)) {
      const bool random = style.word_case == WordCase::random;
      pieces.implicit_forms = words.size() * (random ? 2 : 1);
      pieces.stride = random ? 1 : 2;
      pieces.offset = style.word_case == WordCase::title ? 1 : 0;
    } else {
      for (std::uint32_t i = 0; i < words.size(); ++i) {
        pieces.listed_forms.push_back(i << 1U);
        if (small_letter(words[i][0])) {
          pieces.listed_forms.push_back(i << 1U | 1U);
        }
      }
    }
  } else if (auto problem = fit_words(style, allowed, pieces)) {
    return std::move(*problem);
  }
  if (style.separator_set.empty()) {
    pieces.given_gaps = 1;
    if (!all_in(style.separator, allowed)) {
      return "the separator '" + visible_excerpt(style.separator) +
             "' holds a character these settings do not allow; --separator or --separator-set "
             "can choose others";
    }
    pieces.gaps.push_back(style.separator);
  } else {
    pieces.given_gaps = style.separator_set.size();
    std::string left;
    for (const char c : style.separator_set) {
      if (allowed.contains(c)) {
        left += c;
        pieces.gaps.emplace_back(1, c);
      }
    }
    if (left.empty()) {
      return "no character of the separator set '" + visible_excerpt(style.separator_set) +
             "' is allowed by these settings";
    }
    pieces.style.separator_set = std::move(left);
  }
  return pieces;
}

}  // namespace passgen
