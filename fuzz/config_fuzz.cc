// Reads arbitrary bytes as a config file, under the command lines that use
// it most: the defaults alone, a profile, the list of profiles and the
// printed settings. Checks that reading ends, that a fault is one line
// with no byte a terminal could act on, and that printed settings read
// back as the same command.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_checks.h"
#include "passgen/config/config_files.h"
#include "passgen/program/configured.h"

namespace {

using fuzz::check_shown;
using fuzz::fail;

class OneFile final : public passgen::ConfigFiles {
 public:
  explicit OneFile(std::string text) : text_(std::move(text)) {}
  [[nodiscard]] std::variant<std::vector<passgen::ConfigText>, std::string> read() const override {
    return std::vector<passgen::ConfigText>{{"c.toml", text_}};
  }
  [[nodiscard]] std::string places() const override { return "c.toml"; }
  [[nodiscard]] std::string current_folder() const override { return "/"; }

 private:
  std::string text_;
};

passgen::Command configured(const passgen::ConfigFiles& files, std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "passgen");
  return passgen::configure(arguments, &files).command;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const OneFile file(std::string(reinterpret_cast<const char*>(data), size));
  using Action = passgen::Command::Action;
  for (const std::vector<const char*>& arguments : std::vector<std::vector<const char*>>{
           {"16"}, {"-P", "a"}, {"--profiles"}, {"-P", "a", "--print-config=b"}}) {
    const passgen::Command command = configured(file, arguments);
    if (command.action == Action::usage_error || command.action == Action::settings_error) {
      check_shown(command.problem);
      continue;
    }
    if (command.action == Action::print_config) {
      std::string table;
      for (const std::string& line : command.listing) {
        table += line + "\n";
      }
      const OneFile printed(table);
      if (!(configured(printed, {"-P", "b"}) == configured(file, {"-P", "a"}))) {
        fail("printed settings read back as another command");
      }
    }
  }
  return 0;
}
