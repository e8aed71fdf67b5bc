#pragma once

#include <optional>
#include <string>

#include "passgen/passphrases/passphrase_style.h"

namespace passgen {

// Whether two different choices of words, forms and separators can write
// the same passphrase under `style`: then that passphrase would be more
// likely than the others, and there would be fewer passphrases than the
// strength counts. Returns a line naming the text and both ways of
// writing it, or nothing when every passphrase is written one way only.
//
// Decided exactly: the passphrases are read by an automaton over the
// words' prefixes that, at the end of a word, may go on with the word or
// turn to a separator (the next word, for an empty one). Two ways of
// writing one text are two runs over it; they part where a word ends and
// a longer one goes on, so the pairs of states reached from those points
// are followed until the runs meet again or both end a word (two ways),
// or no text can lead both further (none). Gives up, saying so, after
// `most_pairs` pairs.
std::optional<std::string> find_two_ways(const PassphraseStyle& style);

inline constexpr std::size_t most_pairs = 10000;

}  // namespace passgen
