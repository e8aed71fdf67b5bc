// read_config for a build that reads no file of settings: the web page,
// whose settings live in its address. Its program is handed no config
// files, so nothing calls this; it answers as a file that cannot be read
// would, rather than leave the symbol to a link that would fail.

#include <string>
#include <string_view>
#include <variant>

#include "passgen/config/config.h"

namespace passgen {

std::variant<Config, ConfigError> read_config(std::string_view /*text*/, const std::string& file) {
  return ConfigError{{file, 1, 1}, "this build of passgen reads no config file"};
}

}  // namespace passgen
