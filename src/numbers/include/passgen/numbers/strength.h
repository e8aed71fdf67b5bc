#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace passgen {

// Whether base^length >= 2^bits, decided exactly: the figure is compared,
// not a rounded logarithm of it.
bool power_reaches(std::uint64_t base, std::uint64_t length, std::uint64_t bits);

// Whether base^length * other_base^other_length >= 2^bits, decided exactly.
bool powers_reach(std::uint64_t base, std::uint64_t length, std::uint64_t other_base,
                  std::uint64_t other_length, std::uint64_t bits);

// The fewest `length` with base^length >= 2^bits; nothing if base < 2.
std::optional<std::uint64_t> shortest_power_reaching(std::uint64_t base, std::uint64_t bits);

// A strength as passgen states it: log2 of the number of passwords,
// rounded to the nearest tenth, and the unit: "95.6 bits".
std::string format_bits(double bits);

}  // namespace passgen
