#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace passgen {

// The EFF large word list (Electronic Frontier Foundation, 2016, under
// CC BY 3.0 US): 7776 English words of 3 to 9 letters, sorted, chosen to
// be easy to type and tell apart. Four hold a hyphen; no word begins
// another. It is compiled into the program, so passgen opens no data file.
inline constexpr std::size_t word_count = 7776;

// The words, one a line, each line ended by a line feed.
std::string_view word_list_text();

// The words by their index, 0 to word_count - 1.
class WordList {
 public:
  WordList();

  std::string_view operator[](std::size_t index) const {
    return word_list_text().substr(starts_[index], starts_[index + 1] - starts_[index] - 1);
  }

 private:
  std::array<std::uint32_t, word_count + 1> starts_{};  // and one past the last line
};

}  // namespace passgen
