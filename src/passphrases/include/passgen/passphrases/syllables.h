#pragma once

#include "passgen/passphrases/word_list.h"

namespace passgen {

// The syllables pronounceable passwords are made of, in byte order: a
// consonant (or "qu"), a vowel or one of the vowel pairs ai, ea, oo and
// ou, and after a single vowel optionally an n, r or s. 472 of them, of
// 2 to 4 letters.
//
// Why this shape: every syllable starts with a consonant and holds its
// vowels together, so a run of vowels always belongs to one syllable;
// between two vowels stand at most two consonants, an ending and a
// beginning, and since a syllable begins with one consonant only, one
// consonant there begins the next syllable and two are an ending and a
// beginning. So every string of syllables reads as syllables one way
// only, and no three consonants ever meet. Clusters such as st or tr are
// left out for that reason: "bas"+"ta" and "ba"+"sta" would write the
// same text, and "ban"+"tra" three consonants. q comes only as qu.
WordList syllables();

}  // namespace passgen
