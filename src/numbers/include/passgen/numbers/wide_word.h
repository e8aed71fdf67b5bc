#pragma once

namespace passgen {

// Two machine words as one number, where the compiler offers them (GCC
// and Clang on 64-bit targets): counts up to 2^128 then need no number of
// any size. __extension__ says that leaving ISO C++ here is meant.
#ifdef __SIZEOF_INT128__
// A macro, as code is left out by #ifdef where there is no such type.
#define PASSGEN_WIDE_WORD 1                        // NOLINT(cppcoreguidelines-macro-usage)
__extension__ typedef unsigned __int128 WideWord;  // NOLINT(modernize-use-using)
#endif

}  // namespace passgen
