#pragma once

#include <string>
#include <string_view>

namespace passgen {

// `word` as a POSIX shell reads it back as one word: as it is where it
// holds nothing the shell treats specially, else in single quotes (a
// quote itself as '\'').
std::string shell_quoted(std::string_view word);

}  // namespace passgen
