/*
 * Leaves a word made only of listed characters bare and single-quotes any other.
 */
#include "passgen/text/shell_words.h"

#include <algorithm>

namespace passgen {

std::string shell_quoted(std::string_view word) {
  // An empty word must become '', or the shell would see no word at all.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-_./:=@%+,").find(c) != std::string_view::npos;
  });
  if (plain) {
    return std::string(word);
  }
  std::string quoted = "'";
  for (const char c : word) {
    // Nothing can be escaped inside single quotes, so they close before a quote and reopen after
    // it.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace passgen
