#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "passgen/config/config_files.h"
#include "passgen/program/command_line.h"

namespace passgen {

// A profile as --profiles shows it: the options it amounts to, and what
// they ask for.
struct ProfileSummary {
  std::string name;
  std::string options;
  Command command;
};

// What the command line asks for with the config files' settings beneath
// it.
struct Configured {
  Command command;
  std::vector<std::string> files;        // the files read, for -v
  std::optional<std::string> profile;    // the profile that applied
  std::vector<ProfileSummary> profiles;  // for --profiles
};

// Reads the config files (none when `files` is null, or the command line
// says --no-config or asks for what needs none), lays the defaults, the
// profile -P names and the command line over one another, and reads the
// result as the command line. With no setting from a file, the arguments
// are read exactly as given.
Configured configure(std::span<const char* const> arguments, const ConfigFiles* files);

}  // namespace passgen
