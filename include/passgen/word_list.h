#pragma once

#include <cstddef>
#include <string_view>

namespace passgen {

// The EFF large word list (Electronic Frontier Foundation, 2016, under
// CC BY 3.0 US): 7776 English words of 3 to 9 letters, sorted, chosen to
// be easy to type and tell apart. Four hold a hyphen; no word begins
// another. It is compiled into the program, so passgen opens no data file,
// together with where each word starts, worked out when it is built.
inline constexpr std::size_t word_count = 7776;

// The words, one a line, each line ended by a line feed.
std::string_view word_list_text();

// The word with this index, 0 to word_count - 1.
std::string_view word(std::size_t index);

}  // namespace passgen
