#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace passgen {

// Where a setting was made: a config file's line and column (from 1), or
// the command line (no file).
struct Place {
  std::string file;
  std::int64_t line = 0;
  std::int64_t column = 0;

  bool operator==(const Place&) const = default;
};

// One setting: a long option's name (or `length` and `count`, the
// operands) and its arguments, none for a switch. `on` false is a switch
// turned off, which takes back the same switch of the settings beneath.
struct Setting {
  std::string key;
  std::vector<std::string> values;
  bool on = true;
  Place place;

  bool operator==(const Setting&) const = default;
};

// A layer of settings, each key at most once, in the order of the keys'
// table (config_keys()).
using Settings = std::vector<Setting>;

struct Profile {
  std::string name;
  std::optional<std::string> extends;
  Place place;          // of its table's name
  Place extends_place;  // of its `extends`
  Settings settings;

  bool operator==(const Profile&) const = default;
};

// The settings of a config file, or of the machine's and the user's
// together.
struct Config {
  Settings defaults;
  std::vector<Profile> profiles;  // in the order the files name them
  std::vector<std::string> files;

  bool operator==(const Config&) const = default;
};

// What is wrong with a file, and where; with no file, a problem with what
// the command line asked of it.
struct ConfigError {
  Place place;
  std::string message;

  // "FILE:LINE:COLUMN: MESSAGE", the way compilers point at a place.
  [[nodiscard]] std::string line() const;
};

// Whether `name` may name a profile: letters, digits, '-' and '_'.
bool valid_profile_name(std::string_view name);

// Reads a config file's text: keys at the top are the defaults, each
// [profile.NAME] table a profile. `file` names it in errors and is where
// relative paths in it start.
std::variant<Config, ConfigError> read_config(std::string_view text, const std::string& file);

// The machine's file beneath the user's: defaults key by key, the user's
// winning; a profile the user's file has replaces the machine's whole.
Config merge_configs(Config machine, Config user);

// The layers that profile `name` (none: the defaults alone) stands on,
// lowest first: the defaults, then each profile it extends, then its own.
std::variant<std::vector<Settings>, ConfigError> profile_layers(
    const Config& config, const std::optional<std::string>& name);

// The kind of password a layer asks for, if it asks for one.
enum class Kind { none, characters, words, pronounceable };
Kind kind_of(const Settings& layer);

// `above` laid over `below`, key by key. A layer that asks for another
// kind of password than the one beneath drops every setting beneath that
// shapes the password; a length and --bits replace each other, as do
// --separator and --separator-set.
Settings overlay(Settings below, const Settings& above);

// The layers laid over one another, lowest first.
Settings flatten(std::span<const Settings> layers);

// The command line that asks for `settings`, without the program's
// name: options as --NAME=VALUE, then "--" and the operands.
std::vector<std::string> to_arguments(const Settings& settings);

// `settings` as a [profile.NAME] table that read_config() reads back.
// Fails (with the problem) on a value that TOML cannot hold.
std::variant<std::string, std::string> profile_table(std::string_view name,
                                                     const Settings& settings);

}  // namespace passgen
