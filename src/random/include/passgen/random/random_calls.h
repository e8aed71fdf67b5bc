#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace passgen {

// One call of the operating system's generator, shaped like getrandom(2):
// it writes up to bytes.size() bytes and returns how many, or -1 with
// errno set.
using RandomCall = std::function<long(std::span<std::uint8_t> bytes)>;

// A generator that keeps answering with no byte (a sandbox whose filter
// returns 0 for the call, say) would otherwise be asked for ever.
inline constexpr int most_empty_answers = 8;

// Fills all of `bytes` by calling `call` as often as it takes: a short
// answer is followed by a call for the rest, and an interrupted one is
// made again. Throws Failure on an error, or when `most_empty_answers`
// calls in a row give no byte.
void fill_by_calls(const RandomCall& call, std::span<std::uint8_t> bytes);

// A call shaped like getentropy(3): it fills all `size` bytes at `buffer`
// and returns 0, or returns -1 with errno set, and refuses requests larger
// than a limit of its own.
using AllOrNothingCall = std::function<int(void* buffer, std::size_t size)>;

// `call` as a RandomCall that asks for at most `largest` bytes at a time
// and answers with the count it asked for, for fill_by_calls.
RandomCall in_chunks(AllOrNothingCall call, std::size_t largest);

}  // namespace passgen
