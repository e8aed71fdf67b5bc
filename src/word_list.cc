#include "passgen/word_list.h"

namespace passgen {

WordList::WordList() {
  // Where each line starts; a line feed ends every word, the last included.
  const std::string_view text = word_list_text();
  std::size_t line = 0;
  for (std::size_t at = 0; at < text.size() && line < word_count; ++at) {
    if (text[at] == '\n') {
      starts_[++line] = static_cast<std::uint32_t>(at + 1);
    }
  }
}

}  // namespace passgen
