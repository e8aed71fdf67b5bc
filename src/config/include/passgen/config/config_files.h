#pragma once

#include <string>
#include <variant>
#include <vector>

namespace passgen {

// A config file as read.
struct ConfigText {
  std::string file;
  std::string text;
};

// Where passgen's config files are and what they hold: the system's, or
// a fake.
class ConfigFiles {
 public:
  ConfigFiles() = default;
  virtual ~ConfigFiles() = default;
  ConfigFiles(const ConfigFiles&) = delete;
  ConfigFiles& operator=(const ConfigFiles&) = delete;

  // The files there are, the machine's before the user's; or one line
  // saying why one of them cannot be used.
  [[nodiscard]] virtual std::variant<std::vector<ConfigText>, std::string> read() const = 0;

  // Where they are looked for, to say so when none is there.
  [[nodiscard]] virtual std::string places() const = 0;

  // The current folder, where a relative path given on the command line
  // starts: --print-config writes such a path whole, as in a config file
  // it would start at the file's folder. Empty if it cannot be known.
  [[nodiscard]] virtual std::string current_folder() const = 0;
};

// The largest config file read: a settings file is a few hundred bytes.
inline constexpr std::size_t largest_config_file = std::size_t{1024} * 1024;

}  // namespace passgen
