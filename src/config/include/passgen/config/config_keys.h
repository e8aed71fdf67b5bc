#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace passgen {

// What TOML value a key takes.
enum class ValueKind {
  flag,            // true or false
  text,            // a string
  number,          // an integer from `least` to 2147483647
  flag_or_text,    // true, false or a string (symbols = "!#$%")
  flag_or_number,  // true, false or an integer (clip = 30)
  texts,           // a string or an array of strings, as an option given again
};

// A key of the config file: the long option of the same name (or the
// operands `length` and `count`).
struct ConfigKey {
  std::string_view name;
  ValueKind kind;
  // Chooses what is made or where it goes rather than what a password is
  // like: in profiles only, never among the defaults.
  bool profile_only = false;
  // Shapes the password (its characters, rules, words, case, separators):
  // dropped from beneath a layer that asks for another kind of password.
  bool shapes = false;
  // Names a file, found from the config file's folder when relative.
  bool path = false;
  std::int64_t least = 1;
};

// Every key, in the order settings are kept and written.
std::span<const ConfigKey> config_keys();

// The key of that name, or none.
const ConfigKey* find_config_key(std::string_view name);

// The largest number a key takes: as for the options.
inline constexpr std::int64_t largest_config_number = 2147483647;

}  // namespace passgen
