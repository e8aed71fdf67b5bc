#pragma once

#include <string>
#include <variant>
#include <vector>

#include "passgen/config/config_files.h"

namespace passgen {

// The files of this system: PASSGEN_CONFIG's alone where it is set (none
// for /dev/null); else
// /etc/passgen/config.toml and then $XDG_CONFIG_HOME/passgen/config.toml
// (~/.config/... when that is unset); on Windows
// %APPDATA%\passgen\config.toml. A missing file is no file. On POSIX
// systems a file that others than its owner and root could change, in
// itself or through its folder, is refused: it could make every password
// weak.
class SystemConfigFiles final : public ConfigFiles {
 public:
  SystemConfigFiles();
  [[nodiscard]] std::variant<std::vector<ConfigText>, std::string> read() const override;
  [[nodiscard]] std::string places() const override;
  [[nodiscard]] std::string current_folder() const override;

 private:
  std::vector<std::string> files_;
  bool named_ = false;  // PASSGEN_CONFIG named the one file, which must be there
};

}  // namespace passgen
