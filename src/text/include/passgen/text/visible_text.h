#pragma once

#include <string>
#include <string_view>

namespace passgen {

// `text` as it may safely be shown on a terminal, one line whatever it
// holds: printable ASCII stands for itself but for the backslash, which is
// doubled; other ASCII bytes become escapes (\t, \v, \x1b); a UTF-8
// character is shown whole, unless it is a control or format character
// (C1 controls, bidirectional overrides, line separators), which becomes
// \u followed by its code point (\u202e); a byte that is not part of
// valid UTF-8 becomes \x and its value. Whatever came from outside goes
// through here before it reaches a message.
std::string visible(std::string_view text);

// How much of a text a message quotes: a line of a file or an argument may
// be megabytes long, and the start is enough to find it.
inline constexpr std::size_t most_quoted_characters = 60;

// visible() of at most the first most_quoted_characters characters of
// `text` (whole UTF-8 characters; a byte of none counts as one), followed
// by "..." when there was more.
std::string visible_excerpt(std::string_view text);

// The longest path a message quotes whole: the system refuses longer ones
// before opening anything (PATH_MAX on Linux).
inline constexpr std::size_t most_quoted_path_bytes = 4096;

// visible() of a path the user typed, whole, so that it can be found
// however deep it lies; a text longer than any path is cut as an excerpt.
std::string visible_path(std::string_view path);

// The length of the UTF-8 character at the start of `text` (1 for ASCII),
// or 0 where no valid one starts there.
std::size_t utf8_character_length(std::string_view text);

// Whether all of `text` is valid UTF-8.
bool valid_utf8(std::string_view text);

}  // namespace passgen
