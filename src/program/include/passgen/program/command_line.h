#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "passgen/passphrases/passphrase_style.h"
#include "passgen/rules/password_policy.h"
#include "passgen/sites/sites.h"

namespace passgen {

// What --site found: the host as passgen names it, and the rules that
// apply to it (none when the collection knows nothing of it).
struct SiteLookup {
  std::string host;
  std::vector<AppliedRules> rules;
  std::vector<std::string> near;  // with no rules: known domains it may have meant

  bool operator==(const SiteLookup&) const = default;
};

// Sites files are read whole; the collection itself is about 64 KB.
inline constexpr std::size_t largest_sites_file = std::size_t{64} * 1024 * 1024;

// What the command line asks for.
struct Command {
  enum class Action {
    dialogue,        // no operand: ask for lengths until the input ends
    passwords,       // LENGTH [COUNT], or --bits N [COUNT]: that many, one a line
    help,            // -h, --help
    version,         // -V, --version
    list_sites,      // --list-sites: `listing`
    list_syllables,  // --list-syllables: `listing`
    list_profiles,   // --profiles: `listing`
    print_config,    // --print-config: `listing`
    usage_error,     // anything else; `problem` says what
    settings_error,  // a config file is wrong: `problem` says where and what
  };
  Action action = Action::dialogue;
  std::int32_t length = 0;  // for passwords, unless `bits` chooses it
  std::int32_t count = 0;
  std::optional<std::uint32_t> bits;  // --bits: the shortest length that reaches them
  bool verbose = false;               // -v: state the strength on standard error
  PasswordPolicy policy;              // what a password must be
  bool words = false;                 // -w: passphrases, LENGTH counting words
  // Passphrases must meet the policy: -w came with a character option or
  // --site: only the words and separators of the style that it allows
  // are drawn.
  bool words_follow_policy = false;
  PassphraseStyle style;           // --word-list, --case, --separator(-set)
  bool case_given = false;         // --case, which -p otherwise chooses
  bool pronounceable = false;      // -p: syllables, LENGTH counting characters
  std::optional<SiteLookup> site;  // --site
  // --clip: the password goes to the clipboard, emptied after so many
  // seconds (never, for 0), and not to standard output.
  std::optional<std::uint32_t> clip_seconds;
  bool qr = false;                  // --qr: the password as a QR code
  bool show = false;                // --show: with --qr, the password's line too
  std::optional<std::string> wifi;  // --wifi=NAME: for this network, with --qr its code
  bool wifi_hidden = false;         // --wifi-hidden: the network announces no name
  // Where the policy's bounds on the length come from, for messages: a
  // site, "--rules", or nothing.
  std::string min_length_by;
  std::string max_length_by;
  std::vector<std::string> listing;  // for list_sites: the lines to write
  std::string problem;               // for usage_error: one line naming the argument

  bool operator==(const Command&) const = default;
};

// The options as given, each checked alone but not yet against the
// others: what the config files' settings are laid beneath.
struct GivenOptions {
  // Each option's long name and its argument, in the order given.
  std::vector<std::pair<std::string, std::optional<std::string>>> options;
  std::vector<std::string> operands;
  std::optional<std::string> profile;       // -P, --profile=NAME
  bool no_config = false;                   // --no-config
  bool list_profiles = false;               // --profiles
  std::optional<std::string> print_config;  // --print-config[=NAME]: the table's name
  // --help, --version, --list-sites or --list-syllables: no config file
  // applies.
  bool reads_no_config = false;
  std::optional<std::string> problem;  // an option that is wrong whatever the settings
};

GivenOptions read_given_options(std::span<const char* const> arguments);

// Reads the arguments (`arguments[0]` is the program's name) the way GNU
// tools do: options may come anywhere, `--` ends them, long options may be
// abbreviated. LENGTH, COUNT and N must be whole decimal numbers from 1 to
// 2147483647, digits only. The files that --sites-file names are read
// here, in order, after the options have been checked.
Command parse_command_line(std::span<const char* const> arguments);

// The texts of --help and --version, one entry a line.
std::span<const std::string_view> help_lines();
std::span<const std::string_view> version_lines();

// Follows a usage error's line.
inline constexpr std::string_view try_help = "Try 'passgen --help' for more information.";

}  // namespace passgen
