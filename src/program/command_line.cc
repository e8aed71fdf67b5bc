#include "passgen/program/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <variant>
#include <vector>

#include "passgen/config/config.h"
#include "passgen/handoff/clipboard.h"
#include "passgen/handoff/wifi_code.h"
#include "passgen/numbers/whole_number.h"
#include "passgen/passphrases/passphrase_parsing.h"
#include "passgen/passphrases/passphrase_pieces.h"
#include "passgen/passphrases/syllables.h"
#include "passgen/passphrases/word_list.h"
#include "passgen/program/file_reader.h"
#include "passgen/rules/password_rules.h"
#include "passgen/sites/host_name.h"
#include "passgen/sites/site_data.h"
#include "passgen/sites/sites_file.h"
#include "passgen/text/nearest_names.h"
#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

constexpr std::string_view help[] = {
    "Usage: passgen [OPTION]...",
    "       passgen [OPTION]... LENGTH [COUNT]",
    "       passgen [OPTION]... --bits=N [COUNT]",
    "Print random passwords, by default of the 63 characters A-Z, a-z, 0-9 and !.",
    "",
    "With no operand, passgen asks for a password length again and again and",
    "answers each with a password of that length, until its input ends.",
    "With LENGTH, it writes COUNT passwords (one if COUNT is left out) of LENGTH",
    "characters, each alone on its line, and reads no input. LENGTH, COUNT and N",
    "are whole numbers from 1 to 2147483647. Options may also follow the operands;",
    "-- ends them.",
    "",
    "Characters:",
    "  -y, --symbols[=SET]  add the 32 ASCII symbols, or those of SET, and require",
    "                       a capital, a small letter, a digit and a symbol",
    "  -B, --no-ambiguous   leave out look-alikes: 0 O 1 l I | ' `",
    "  -x, --exclude=CHARS  leave out these characters",
    "  -r, --rules=RULES    follow a site's password rules, such as 'minlength: 10;",
    "                       required: lower; required: upper; required: digit;",
    "                       allowed: [-!#$%&*]'; a password holds the characters",
    "                       of the required classes only, unless allowed adds more",
    "Sites:",
    "      --site=DOMAIN    follow the rules that a public collection holds for",
    "                       DOMAIN (a host name or URL) and the sites that share",
    "                       its account; with no LENGTH, one password of the",
    "                       shortest length that reaches 128 bits, or the longest",
    "                       the rules allow",
    "      --sites-file=FILE",
    "                       read more sites' rules from FILE, a JSON file in the",
    "                       collection's format (password-rules.json)",
    "      --list-sites     list the sites whose rules passgen knows",
    "Passphrases:",
    "  -w, --words          LENGTH counts words of the EFF large word list",
    "      --word-list=NAME draw the words from NAME: large, short (EFF's 1296",
    "                       words of 3 to 5 letters) or a file, one word a line",
    "      --case=CASE      lower (as listed), title (a capital first) or random",
    "      --separator=SEP  put SEP between the words (default -)",
    "      --separator-set=CHARS",
    "                       put one of CHARS, drawn for each gap, between the words",
    "  With character options or --site, a passphrase as written meets the rules:",
    "  words and separators holding other characters are never drawn. Such",
    "  passphrases are built whole: at most 128 words.",
    "Pronounceable passwords:",
    "  -p, --pronounceable  LENGTH counts characters of syllables such as ba and",
    "                       quan; --case as for words; a digit or symbol that the",
    "                       rules require is put in between syllables, so -p -y",
    "                       gives a capital and a digit, as pwgen does, and a symbol",
    "      --list-syllables list the syllables, one a line",
    "Handing on (one password):",
    "  -c, --clip[=SECONDS] put it on the clipboard instead, marked secret for",
    "                       clipboard histories, and empty that after SECONDS",
    "                       (45; 0: never) unless something else was copied",
    "      --qr             draw it as a QR code on standard output",
    "      --show           with --qr, write the password under the code",
    "      --wifi=NAME      a Wi-Fi password for network NAME: 8 to 63 letters",
    "                       and digits, 128 bits; with --qr, the code that joins",
    "                       the network",
    "      --wifi-hidden    with --wifi, mark the network hidden in the code",
    "Settings kept in a config file:",
    "  -P, --profile=NAME   use the settings of profile NAME",
    "      --profiles       list the profiles, the options each amounts to and",
    "                       its strength",
    "      --print-config[=NAME]",
    "                       print the settings in effect as a profile NAME (mine)",
    "                       to paste into the config file",
    "      --no-config      read no config file, as scripts that need the",
    "                       options alone should",
    "  The config file is $XDG_CONFIG_HOME/passgen/config.toml (by default",
    "  ~/.config/passgen/config.toml), over /etc/passgen/config.toml; the",
    "  environment's PASSGEN_CONFIG names another. Its keys are the long options.",
    "Strength:",
    "  -v, --verbose        state the strength on standard error: log2 of the",
    "                       number of passwords the settings allow",
    "  -b, --bits=N         use the shortest length that reaches N bits",
    "",
    "  -h, --help           show this help and exit",
    "  -V, --version        show the version and exit",
    "",
    "A password that must hold certain characters (-y, required), must not",
    "repeat one (max-consecutive) or is pronounceable (-p) is built whole:",
    "at most 1024 characters.",
    "",
    "Every character comes from the operating system's secure random generator,",
    "and every password the settings allow is equally likely. With no option",
    "a character carries log2(63), about 5.98 bits:",
    "  12 characters    71.7 bits",
    "  16 characters    95.6 bits",
    "  20 characters   119.5 bits",
    "  24 characters   143.5 bits",
    "",
    "Exit status: 0 on success, 1 if standard input or output, the random",
    "generator or memory failed, 2 if the command line or the settings were wrong.",
};

constexpr std::string_view version[] = {
    "passgen " PASSGEN_VERSION,  // NOLINT(bugprone-suspicious-missing-comma): one line
    "Free software under the MIT License; it comes with no warranty.",
    "Word lists: EFF large and short wordlists,",
    "  (c) 2016 Electronic Frontier Foundation, CC BY 3.0 US.",
    "Site rules: password-manager-resources,",
    "  Copyright 2020 - 2026 Apple Inc., MIT License,",
    "  commit 96cbab74681dcc296cae6fb205c4b047bc026c22 (2026-08-22).",
};

std::string invalid_number(std::string_view what, std::string_view text) {
  return "invalid " + std::string(what) + " '" + visible_excerpt(text) +
         "': a whole number from 1 to 2147483647 is expected";
}

Command with_action(Command::Action action) {
  Command command;
  command.action = action;
  return command;
}

Command usage_error(std::string problem) {
  Command command = with_action(Command::Action::usage_error);
  command.problem = std::move(problem);
  return command;
}

// --symbols=SET: printable ASCII punctuation or the blank, at least one
// character.
std::optional<CharSet> parse_symbols(std::string_view text) {
  const CharSet set = CharSet::of(text);
  if (text.empty() || !set.subset_of(classes::special) ||
      !std::all_of(text.begin(), text.end(), CharSet::printable)) {
    return std::nullopt;
  }
  return set;
}

// --separator=SEP: printable ASCII without letters, so that a passphrase
// splits back into its words one way only.
bool valid_separator(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return CharSet::printable(c) && !classes::upper.contains(c) && !classes::lower.contains(c);
  });
}

// --separator-set=CHARS: as a separator, and at least one character, none
// of them twice.
bool valid_separator_set(std::string_view text) {
  if (text.empty() || !valid_separator(text)) {
    return false;
  }
  std::string sorted(text);
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

std::optional<WordCase> parse_case(std::string_view text) {
  if (text == "lower") {
    return WordCase::lower;
  }
  if (text == "title") {
    return WordCase::title;
  }
  if (text == "random") {
    return WordCase::random;
  }
  return std::nullopt;
}

// --word-list=NAME: a built-in list, or the file NAME names.
std::variant<WordList, std::string> load_word_list(const std::string& name) {
  if (name == "large") {
    return WordList::large();
  }
  if (name == "short") {
    return WordList::short_list();
  }
  auto text = read_file(name, largest_word_file);
  if (const auto* problem = std::get_if<ReadError>(&text)) {
    return problem->message;
  }
  auto words = read_word_list(std::get<std::string>(std::move(text)));
  if (const auto* problem = std::get_if<WordListError>(&words)) {
    return visible_path(name) +
           (problem->line > 0 ? ", line " + std::to_string(problem->line) : "") + ": " +
           problem->message;
  }
  return std::get<WordList>(std::move(words));
}

// --site: the host, the rules that apply to it, and those rules joined
// with those of --rules into the character options. Returns the problem,
// if there is one.
std::optional<std::string> look_up_site(const std::string& argument, const SiteTable& sites,
                                        Command& command, CharacterOptions& characters) {
  const auto host = parse_site(argument);
  if (const auto* problem = std::get_if<HostError>(&host)) {
    return "invalid site '" + visible_excerpt(argument) + "': " + problem->message;
  }
  command.site = SiteLookup{std::get<std::string>(host), {}, {}};
  command.site->rules = sites.rules_for(command.site->host);
  if (command.site->rules.empty()) {
    command.site->near = sites.near(command.site->host);
  }
  std::vector<NamedRules> parts;
  for (const AppliedRules& applied : command.site->rules) {
    auto rules = parse_rules(applied.rules);
    if (const auto* problem = std::get_if<RulesError>(&rules)) {
      return "rules of " + applied.domain + ", column " + std::to_string(problem->column) + ": " +
             problem->message;
    }
    parts.push_back({applied.domain, std::get<PasswordRules>(std::move(rules))});
  }
  if (characters.rules) {
    parts.push_back({"--rules", *characters.rules});
  }
  if (parts.empty()) {
    return std::nullopt;
  }
  auto joint = rules_of_all(parts);
  if (auto* problem = std::get_if<std::string>(&joint)) {
    return std::move(*problem);
  }
  auto& [rules, min_length_by, max_length_by] = std::get<JointRules>(joint);
  characters.rules = std::move(rules);
  characters.site = !command.site->rules.empty();
  command.min_length_by = std::move(min_length_by);
  command.max_length_by = std::move(max_length_by);
  return std::nullopt;
}

// A set meant for --symbols but given as a word of its own after it, as
// "--symbols '!@#' 16", becomes an operand; say how to attach it.
std::string symbols_hint(std::span<const char* const> arguments, const char* operand) {
  const auto at = std::ranges::find(arguments, operand);
  if (at == arguments.begin() || at == arguments.end()) {
    return "";
  }
  const std::string_view before = *(at - 1);
  const bool long_symbols = before.size() >= 4 && before.starts_with("--") &&
                            std::string_view("--symbols").starts_with(before);
  // A cluster of short options that take no argument, ending in y.
  const bool short_y = before.size() >= 2 && before.front() == '-' && before.back() == 'y' &&
                       before.substr(1).find_first_not_of("hVyBvw") == std::string_view::npos;
  if (!long_symbols && !short_y) {
    return "";
  }
  return "; --symbols takes its set after '=', as in --symbols='" + visible_excerpt(operand) + "'";
}

// --list-sites: every domain, with -v its rules and whether they are for
// that domain alone, a tab between; and among them, in byte order, the
// hosts known only as sharing an account, each with a tab and the domains
// whose rules it takes. The first field of every line is a name --site
// knows.
std::vector<std::string> site_listing(const SiteTable& sites, bool verbose) {
  std::vector<std::string> lines;
  const std::vector<SiteEntry> entries = sites.entries();
  const std::vector<SiteTable::SharedHost> shared = sites.shared_hosts();
  auto entry = entries.begin();
  auto host = shared.begin();
  while (entry != entries.end() || host != shared.end()) {
    if (host == shared.end() || (entry != entries.end() && entry->domain < host->host)) {
      std::string line(entry->domain);
      if (verbose) {
        line.append("\t").append(visible(entry->rules));
        if (entry->exact_domain_only) {
          line += "\texact-domain-match-only";
        }
      }
      lines.push_back(std::move(line));
      ++entry;
    } else {
      std::string line = host->host + "\trules of ";
      for (std::size_t i = 0; i < host->rules_of.size(); ++i) {
        line.append(i == 0 ? "" : ", ").append(host->rules_of[i]);
      }
      lines.push_back(std::move(line));
      ++host;
    }
  }
  return lines;
}

// What the options say, as they come, before they are checked against one
// another.
struct Options {
  Command command;
  CharacterOptions characters;
  bool character_option = false;  // -y, -B, -x or --rules
  bool separator_given = false;
  std::string passphrase_option;  // an option for passphrases other than --separator
  std::optional<std::string> word_list;
  std::vector<std::string_view> rules_texts;  // read once all are known, to name which
  std::optional<std::string> site;
  std::vector<std::string> sites_files;
  bool list_sites = false;
  bool list_syllables = false;
  std::optional<Command::Action> stop;  // --help or --version: nothing more is read
  GivenOptions given;
};

// What an option does with its argument (`given` says whether it had one):
// nothing, or the problem with the argument.
using Effect = std::optional<std::string> (*)(Options&, std::string_view argument, bool given);
using Problem = std::optional<std::string>;

// One option: its long name, its letter (or a key above any letter, for
// long options alone), whether it takes an argument, and its effect. The
// order is getopt's, and that of the names an ambiguous abbreviation lists.
struct OptionRow {
  const char* name;
  int key;
  int argument;  // no_argument, required_argument or optional_argument
  Effect effect;
};

constexpr int long_only = 256;

// How long --clip leaves the password on the clipboard, as pass does.
constexpr std::int32_t default_clip_seconds = 45;

constexpr std::array<OptionRow, 27> option_table = {
    {
        {"help", 'h', no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.stop = Command::Action::help;
           return {};
         }},
        {"version", 'V', no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.stop = Command::Action::version;
           return {};
         }},
        {"rules", 'r', required_argument,
         [](Options& o, std::string_view argument, bool) -> Problem {
           o.rules_texts.push_back(argument);
           o.character_option = true;
           return {};
         }},
        {"symbols", 'y', optional_argument,
         [](Options& o, std::string_view argument, bool given) -> Problem {
           const std::optional<CharSet> symbols =
               given ? parse_symbols(argument) : classes::punctuation;
           if (!symbols) {
             return "invalid symbols '" + visible_excerpt(argument) +
                    "': printable ASCII punctuation or blanks are expected";
           }
           o.characters.symbols = symbols;
           o.character_option = true;
           return {};
         }},
        {"no-ambiguous", 'B', no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.characters.excluded = o.characters.excluded | look_alikes;
           o.character_option = true;
           return {};
         }},
        {"exclude", 'x', required_argument,
         [](Options& o, std::string_view argument, bool) -> Problem {
           if (!std::all_of(argument.begin(), argument.end(), CharSet::printable)) {
             return "invalid characters to exclude '" + visible_excerpt(argument) +
                    "': printable ASCII is expected";
           }
           o.characters.excluded = o.characters.excluded | CharSet::of(argument);
           o.character_option = true;
           return {};
         }},
        {"verbose", 'v', no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.command.verbose = true;
           return {};
         }},
        {"bits", 'b', required_argument,
         [](Options& o, std::string_view argument, bool) -> Problem {
           const std::optional<std::int32_t> bits = parse_whole_number(argument);
           if (!bits) {
             return invalid_number("number of bits", argument);
           }
           o.command.bits = static_cast<std::uint32_t>(*bits);
           return {};
         }},
        {"words", 'w', no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.command.words = true;
           return {};
         }},
        {"separator", long_only, required_argument,
         [](Options& o, std::string_view argument, bool) -> Problem {
           if (!valid_separator(argument)) {
             return "invalid separator '" + visible_excerpt(argument) +
                    "': printable ASCII without letters is expected";
           }
           o.command.style.separator = argument;
           o.separator_given = true;
           return {};
         }},
        {"separator-set", long_only + 1, required_argument,
         [](Options& o, std::string_view argument, bool) -> Problem {
           if (!valid_separator_set(argument)) {
             return "invalid separator set '" + visible_excerpt(argument) +
                    "': printable ASCII without letters, at least one character and "
                    "none twice, is expected";
           }
           o.command.style.separator_set = argument;
           return {};
         }},
        {"case", long_only + 2, required_argument,
         [](Options& o, std::string_view argument, bool) -> Problem {
           const std::optional<WordCase> word_case = parse_case(argument);
           if (!word_case) {
             return "invalid case '" + visible_excerpt(argument) +
                    "': lower, title or random is expected";
           }
           o.command.style.word_case = *word_case;
           o.command.case_given = true;
           return {};
         }},
        {"word-list", long_only + 3, required_argument,
         [](Options& o, std::string_view argument, bool) -> Problem {
           o.word_list = argument;  // the last counts
           return {};
         }},
        {"site", long_only + 4, required_argument,
         [](Options& o, std::string_view argument, bool) -> Problem {
           o.site = argument;  // the last counts
           return {};
         }},
        {"sites-file", long_only + 5, required_argument,
         [](Options& o, std::string_view argument, bool) -> Problem {
           o.sites_files.emplace_back(argument);
           return {};
         }},
        {"list-sites", long_only + 6, no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.list_sites = true;
           return {};
         }},
        {"pronounceable", 'p', no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.command.pronounceable = true;
           return {};
         }},
        {"list-syllables", long_only + 7, no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.list_syllables = true;
           return {};
         }},
        {"clip", 'c', optional_argument,
         [](Options& o, std::string_view argument, bool given) -> Problem {
           const std::optional<std::int32_t> seconds =
               given ? parse_whole_number(argument, 0) : default_clip_seconds;
           if (!seconds) {
             return "invalid number of seconds '" + visible_excerpt(argument) +
                    "': a whole number from 0 to 2147483647 is expected";
           }
           o.command.clip_seconds = static_cast<std::uint32_t>(*seconds);
           return {};
         }},
        {"qr", long_only + 8, no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.command.qr = true;
           return {};
         }},
        {"show", long_only + 9, no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.command.show = true;
           return {};
         }},
        {"wifi", long_only + 10, required_argument,
         [](Options& o, std::string_view argument, bool) -> Problem {
           if (argument.empty() || argument.size() > longest_network_name) {
             return "invalid network name '" + visible_excerpt(argument) + "': 1 to " +
                    std::to_string(longest_network_name) + " bytes are expected";
           }
           o.command.wifi = argument;
           return {};
         }},
        {"wifi-hidden", long_only + 11, no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.command.wifi_hidden = true;
           return {};
         }},
        {"profile", 'P', required_argument,
         [](Options& o, std::string_view argument, bool) -> Problem {
           o.given.profile = argument;  // the last counts
           return {};
         }},
        {"no-config", long_only + 12, no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.given.no_config = true;
           return {};
         }},
        {"profiles", long_only + 13, no_argument,
         [](Options& o, std::string_view, bool) -> Problem {
           o.given.list_profiles = true;
           return {};
         }},
        {"print-config", long_only + 14, optional_argument,
         [](Options& o, std::string_view argument, bool given) -> Problem {
           if (given && !valid_profile_name(argument)) {
             return "invalid profile name '" + visible_excerpt(argument) +
                    "': letters, digits, '-' and '_' are expected";
           }
           o.given.print_config = given ? argument : "mine";
           return {};
         }},
    }};

// The table as getopt_long wants it, ended by an entry of zeros.
constexpr std::array<option, option_table.size() + 1> long_options = [] {
  std::array<option, option_table.size() + 1> options{};
  for (std::size_t i = 0; i < option_table.size(); ++i) {
    options.at(i) = {option_table.at(i).name, option_table.at(i).argument, nullptr,
                     option_table.at(i).key};
  }
  return options;
}();

// The letters for getopt, a ':' after each that takes an argument (-y takes
// none: its set goes with --symbols=SET only). The leading ':' has getopt
// tell a missing argument from an unknown option.
constexpr std::array<char, 2 * option_table.size() + 2> short_options = [] {
  std::array<char, 2 * option_table.size() + 2> letters{':'};
  std::size_t end = 1;
  for (const OptionRow& row : option_table) {
    if (row.key < long_only) {
      letters.at(end++) = static_cast<char>(row.key);
      if (row.argument == required_argument) {
        letters.at(end++) = ':';
      }
    }
  }
  return letters;
}();

// pwgen's options that passgen has not, or has with another meaning, and
// passgen's way to the same end; looked up before any guess at a typo.
// pwgen's -c and -v stay passgen's own (--clip, --verbose).
struct PwgenOption {
  char letter;  // 0: long only
  std::string_view name;
  std::string_view instead;
};

constexpr std::array<PwgenOption, 14> pwgen_options = {{
    {'s', "secure",
     "passgen's passwords are always completely random, as pwgen -s makes them: leave it out"},
    {'n', "numerals",
     "passgen's passwords may hold digits already; to require one, --rules 'required: digit; "
     "allowed: upper, lower'"},
    {'0', "no-numerals", "to leave the digits out, -x 0123456789"},
    {'A', "no-capitalize", "to leave the capitals out, --rules 'allowed: lower, digit'"},
    {0, "capitalize",
     "passgen's passwords may hold capitals already; to require one, --rules 'required: upper; "
     "allowed: lower, digit'"},
    {'1', "", "passgen writes one password a line already: leave it out"},
    {'N', "num-passwords", "COUNT is an operand: 'passgen 16 5' writes five passwords of 16"},
    {'C', "", "passgen writes one password a line; for columns, pipe them into 'column'"},
    {'H', "sha1", "passgen draws every password afresh and makes none from a file or seed"},
    {'a', "alt-phonics", "pronounceable passwords are -p, --pronounceable"},
    {0, "no-vowels", "to leave the vowels out, -x aeiouAEIOU"},
    {0, "remove-chars", "to leave characters out, -x, --exclude=CHARS"},
    {0, "ambiguous", "to leave out look-alikes, -B, --no-ambiguous"},
    {0, "numbers", "passgen's passwords may hold digits already; -y requires one"},
}};

std::string pwgen_hint(std::string_view shown, std::string_view instead) {
  return "invalid option '" + std::string(shown) + "', which is pwgen's; " + std::string(instead);
}

// "-c30" or "-c=30": seconds meant for --clip, which -c does not take;
// as "-c 30" it would copy a password of 30 characters.
std::string clip_seconds_hint(std::string_view element) {
  std::string_view seconds = element.substr(2);
  if (!seconds.empty() && seconds.front() == '=') {
    seconds.remove_prefix(1);
  }
  if (!element.starts_with("-c") || seconds.empty() ||
      seconds.find_first_not_of("0123456789") != std::string_view::npos) {
    return "";
  }
  const std::string n = visible_excerpt(seconds);
  return "; for the clipboard's seconds, give '--clip=" + n + "' ('-c " + n +
         "' copies a password of " + n + " characters)";
}

// "'--site', '--sites-file' or '--symbols'".
std::string option_list(std::span<const std::string_view> names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    list.append(i == 0                  ? ""
                : i + 1 == names.size() ? " or "
                                        : ", ")
        .append("'--")
        .append(names[i])
        .append("'");
  }
  return list;
}

// What a long option that matches none of passgen's may have meant.
std::string unknown_long_option(std::string_view element, std::string_view name) {
  std::string shown = "invalid option '" + visible_excerpt(element) + "'";
  for (const PwgenOption& pwgen : pwgen_options) {
    if (!pwgen.name.empty() && pwgen.name == name) {
      return pwgen_hint("--" + std::string(name), pwgen.instead);
    }
  }
  // The operands are among the names, as options that people expect.
  std::vector<std::string_view> names = {"length", "count"};
  for (const OptionRow& row : option_table) {
    names.emplace_back(row.name);
  }
  const std::vector<std::string_view> nearest = nearest_names(name, names, 2);
  if (nearest.empty()) {
    return shown;
  }
  if (nearest.front() == "length" || nearest.front() == "count") {
    return shown + "; LENGTH and COUNT are operands, as in 'passgen 16 5'";
  }
  return shown + "; did you mean " + option_list(nearest) + "?";
}

// Why getopt refused `element`, the argument it stopped at: `result` is
// what it returned, `which` the option it names (optopt). getopt does not
// tell an unknown long option from an ambiguous one, and glibc and the
// BSD getopt of MinGW do not agree on an argument given to an option that
// takes none, so long options are looked up here.
std::string refusal(int result, std::string_view element, int which) {
  if (!element.starts_with("--")) {
    const std::string name = visible(std::string("-") + static_cast<char>(which));
    if (result == ':') {
      return "option '" + name + "' requires an argument";
    }
    if (std::string clip = clip_seconds_hint(element); !clip.empty()) {
      return "invalid option '" + name + "'" + clip;
    }
    // pwgen's letters; its digits only alone, since "-16" is rather a
    // length typed as an option.
    for (const PwgenOption& pwgen : pwgen_options) {
      if (pwgen.letter != 0 && pwgen.letter == which &&
          (std::isdigit(static_cast<unsigned char>(which)) == 0 || element.size() == 2)) {
        return pwgen_hint(name, pwgen.instead);
      }
    }
    // "-w6": a number run into the options before it.
    const std::size_t digits = element.find_first_of("0123456789");
    if (which >= '0' && which <= '9' && digits > 1 && digits != std::string_view::npos) {
      return "invalid option '" + name + "'; options and operands are separate words, as in '" +
             visible_excerpt(element.substr(0, digits)) + " " +
             visible_excerpt(element.substr(digits)) + "'";
    }
    return "invalid option '" + name + "'";
  }
  const std::string_view name = element.substr(2, element.find('=') - 2);
  std::vector<const OptionRow*> matches;
  for (const OptionRow& entry : option_table) {
    if (std::string_view(entry.name).starts_with(name)) {
      if (entry.name == name) {
        matches = {&entry};
        break;
      }
      matches.push_back(&entry);
    }
  }
  if (matches.size() > 1) {
    std::vector<std::string_view> names;
    names.reserve(matches.size());
    for (const OptionRow* match : matches) {
      names.emplace_back(match->name);
    }
    return "option '--" + visible_excerpt(name) + "' is ambiguous: " + option_list(names);
  }
  if (matches.size() == 1) {
    const std::string full = std::string("--") + matches.front()->name;
    if (element.find('=') != std::string_view::npos && matches.front()->argument == no_argument) {
      return "option '" + full + "' doesn't allow an argument";
    }
    if (result == ':') {
      return "option '" + full + "' requires an argument";
    }
  }
  return unknown_long_option(element, name);
}

// The argument getopt stopped at: the one before optind, or, inside a
// cluster of short options that it has not finished ("-y16"), optind's.
std::string_view refused_element(const std::vector<char*>& args, int count) {
  if (optind < count) {
    const std::string_view next = args.at(static_cast<std::size_t>(optind));
    if (next.size() > 1 && next[0] == '-' && next[1] != '-' &&
        next.find(static_cast<char>(optopt), 1) != std::string_view::npos) {
      return next;
    }
  }
  return optind > 0 ? args.at(static_cast<std::size_t>(optind) - 1) : "";
}

const OptionRow* find_option(int key) {
  for (const OptionRow& row : option_table) {
    if (row.key == key) {
      return &row;
    }
  }
  return nullptr;
}

// Runs the options' effects in the order given, as other GNU tools do:
// --help ends the parse at once, a bad option before it is reported
// instead. getopt_long moves the operands behind the options in `args`.
Problem read_options(std::vector<char*>& args, Options& options) {
  const int count = static_cast<int>(args.size()) - 1;
  // getopt keeps its place in globals of the C library: 0 starts it afresh,
  // and it reports errors here rather than on standard error by itself.
  optind = 0;
  opterr = 0;
  for (int key = 0; (key = getopt_long(count, args.data(), short_options.data(),
                                       long_options.data(), nullptr)) != -1;) {
    const OptionRow* row = find_option(key);
    if (row == nullptr) {
      return refusal(key, refused_element(args, count), optopt);
    }
    if (auto problem = row->effect(options, optarg != nullptr ? optarg : "", optarg != nullptr)) {
      return problem;
    }
    options.given.options.emplace_back(
        row->name, optarg != nullptr ? std::optional<std::string>(optarg) : std::nullopt);
    if (options.stop) {
      break;
    }
  }
  return std::nullopt;
}

// A rules text with no property in it, such as "0O1l", may be characters
// meant to be left out, as pwgen's -r takes them.
std::string exclude_hint(std::string_view text) {
  const bool bare = !text.empty() && text.find_first_of(":; ") == std::string_view::npos &&
                    std::all_of(text.begin(), text.end(), CharSet::printable);
  return bare ? "; to leave these characters out, give -x '" + visible_excerpt(text) +
                    "' (pwgen's -r is passgen's -x)"
              : "";
}

// Each --rules text adds to those before it; a problem names the text when
// there are several.
Problem read_rules_texts(Options& options) {
  const auto& texts = options.rules_texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto rules = parse_rules(texts[i], options.characters.rules.value_or(PasswordRules{}));
    if (const auto* error = std::get_if<RulesError>(&rules)) {
      const std::string which = texts.size() > 1 ? " " + std::to_string(i + 1) : "";
      return "rules" + which + ", column " + std::to_string(error->column) + ": " + error->message +
             exclude_hint(texts[i]);
    }
    options.characters.rules = std::get<PasswordRules>(std::move(rules));
  }
  return std::nullopt;
}

// The options that only make sense with others, or not with others.
Problem check_combinations(Options& options, bool operands) {
  const Command& command = options.command;
  if (!command.style.separator_set.empty() && options.passphrase_option.empty()) {
    options.passphrase_option = "--separator-set";
  }
  if (options.word_list) {
    options.passphrase_option = "--word-list";
  }
  if (options.separator_given && !command.style.separator_set.empty()) {
    return "--separator and --separator-set exclude each other";
  }
  if (command.pronounceable && command.words) {
    return "-p makes pronounceable passwords, not passphrases: give -p or -w, not both";
  }
  if (command.pronounceable && (options.separator_given || !options.passphrase_option.empty())) {
    return (options.separator_given ? std::string("--separator") : options.passphrase_option) +
           " is for passphrases: a pronounceable password has no words to choose or separate";
  }
  if (options.separator_given && !command.words) {
    return "--separator is for passphrases: give -w as well";
  }
  if (!options.passphrase_option.empty() && !command.words) {
    return options.passphrase_option + " is for passphrases: give -w as well";
  }
  if (command.case_given && !command.words && !command.pronounceable) {
    return "--case is for passphrases and pronounceable passwords: give -w or -p as well";
  }
  if (!options.sites_files.empty() && !options.site && !options.list_sites) {
    return "--sites-file is for --site and --list-sites";
  }
  if (options.list_sites && (options.site || operands)) {
    return "--list-sites takes no operand and no --site";
  }
  if (command.show && !command.qr) {
    return "--show is for --qr: it writes the password under its code";
  }
  if (command.wifi_hidden && !command.wifi) {
    return "--wifi-hidden is for --wifi: it marks the network's code as hidden";
  }
  if (options.list_sites || options.list_syllables) {
    const char* handoff = command.clip_seconds ? "--clip"
                          : command.qr         ? "--qr"
                          : command.wifi       ? "--wifi"
                                               : nullptr;
    if (handoff != nullptr) {
      return std::string(options.list_sites ? "--list-sites" : "--list-syllables") +
             " writes a list and hands no password on: give it no " + handoff;
    }
  }
  if (options.list_syllables && (operands || options.list_sites)) {
    return "--list-syllables takes no operand and no --list-sites";
  }
  return std::nullopt;
}

// LENGTH, unless --bits chooses it; what is left is at most COUNT, which is
// read once the settings are known to be sound.
Problem read_length(std::span<const char* const> arguments, std::span<char* const>& operands,
                    Command& command) {
  if (command.bits) {
    // The length follows from the bits; an operand is the count.
    if (operands.size() > 1) {
      return "extra operand '" + visible_excerpt(operands[1]) +
             "': with --bits, only COUNT may follow";
    }
  } else if (!operands.empty()) {
    const std::optional<std::int32_t> length = parse_whole_number(operands[0]);
    if (!length) {
      return invalid_number(command.words ? "word count" : "length", operands[0]) +
             symbols_hint(arguments, operands[0]);
    }
    command.length = *length;
    operands = operands.subspan(1);
  }
  if (operands.size() > 1) {
    return "extra operand '" + visible_excerpt(operands[1]) + "'";
  }
  return std::nullopt;
}

// The files that --sites-file and --word-list name, in that order.
Problem read_files(Options& options, SiteTable& sites) {
  for (const std::string& file : options.sites_files) {
    auto text = read_file(file, largest_sites_file);
    if (const auto* problem = std::get_if<ReadError>(&text)) {
      return problem->message;
    }
    const auto entries = read_sites_file(std::get<std::string>(text));
    if (const auto* problem = std::get_if<SitesFileError>(&entries)) {
      return visible_path(file) + ": " + problem->message;
    }
    sites.add(std::get<std::vector<OwnedSiteEntry>>(entries));
  }
  if (options.word_list) {
    auto words = load_word_list(*options.word_list);
    if (auto* problem = std::get_if<std::string>(&words)) {
      return std::move(*problem);
    }
    options.command.style.words = std::get<WordList>(std::move(words));
  }
  return std::nullopt;
}

// --wifi: a WPA passphrase is 8 to 63 printable ASCII characters; of
// letters and digits unless other options choose, as it is typed on TV
// remotes and phones; -y adds symbols to those, -x and -B take away, and
// the rules of --rules or a site choose instead. Joined to the rules
// already read, the bounds named after whichever part set them.
Problem join_wifi_rules(Options& options) {
  Command& command = options.command;
  auto wifi = parse_rules(command.words || options.characters.rules
                              ? "minlength: 8; maxlength: 63;"
                              : "minlength: 8; maxlength: 63; allowed: upper, lower, digit;");
  std::vector<NamedRules> parts = {{"--wifi", std::get<PasswordRules>(std::move(wifi))}};
  if (options.characters.rules) {
    // The rules read so far, as two parts named for what set each bound
    // (a site, or --rules), so that a message names them.
    PasswordRules minimum;
    minimum.min_length = options.characters.rules->min_length;
    PasswordRules rest = *options.characters.rules;
    rest.min_length.reset();
    const auto name = [](const std::string& by) { return by.empty() ? "--rules" : by; };
    parts.push_back({name(command.min_length_by), minimum});
    parts.push_back({name(command.max_length_by), rest});
  }
  auto joint = rules_of_all(parts);
  if (auto* problem = std::get_if<std::string>(&joint)) {
    return std::move(*problem);
  }
  auto& [rules, min_length_by, max_length_by] = std::get<JointRules>(joint);
  options.characters.rules = std::move(rules);
  command.min_length_by = min_length_by;
  command.max_length_by = max_length_by;
  return std::nullopt;
}

// The policy the characters options and the site make, and for
// passphrases, whether the words and separators it leaves write each
// passphrase one way only.
Problem settle_policy(Options& options) {
  Command& command = options.command;
  command.words_follow_policy =
      command.words && (options.character_option || options.site || command.wifi);
  if (!command.words || command.words_follow_policy) {
    auto policy = make_policy(
        options.characters, command.words ? classes::printable : CharSet::of(pass), command.words);
    if (auto* problem = std::get_if<std::string>(&policy)) {
      return std::move(*problem);
    }
    command.policy = std::get<PasswordPolicy>(std::move(policy));
  }
  if (command.words_follow_policy) {
    // Of the words and separators that the policy leaves.
    auto pieces = fit_to_characters(command.style, command.policy.allowed);
    if (auto* problem = std::get_if<std::string>(&pieces)) {
      return std::move(*problem);
    }
    return find_two_ways(std::get<PassphrasePieces>(pieces).style);
  }
  if (command.words) {
    return find_two_ways(command.style);
  }
  return std::nullopt;
}

// Everything after the options have been read, in the order its problems
// are reported.
Problem settle(std::span<const char* const> arguments, std::span<char* const> operands,
               Options& options) {
  Command& command = options.command;
  if (auto problem = read_rules_texts(options)) {
    return problem;
  }
  if (auto problem = check_combinations(options, !operands.empty())) {
    return problem;
  }
  if (auto problem = read_length(arguments, operands, command)) {
    return problem;
  }
  SiteTable sites;
  if (auto problem = read_files(options, sites)) {
    return problem;
  }
  if (options.list_syllables) {
    command = with_action(Command::Action::list_syllables);
    const WordList table = syllables();
    for (std::size_t i = 0; i < table.size(); ++i) {
      command.listing.emplace_back(table[i]);
    }
    return std::nullopt;
  }
  if (options.list_sites) {
    const bool verbose = command.verbose;
    command = with_action(Command::Action::list_sites);
    command.listing = site_listing(sites, verbose);
    return std::nullopt;
  }
  if (options.site) {
    if (auto problem = look_up_site(*options.site, sites, command, options.characters)) {
      return problem;
    }
  } else if (options.characters.rules) {
    command.min_length_by = options.characters.rules->min_length ? "--rules" : "";
    command.max_length_by = options.characters.rules->max_length ? "--rules" : "";
  }
  if (command.wifi) {
    if (auto problem = join_wifi_rules(options)) {
      return problem;
    }
  }
  if (auto problem = settle_policy(options)) {
    return problem;
  }
  const char* handoff = command.clip_seconds ? "--clip" : command.qr ? "--qr" : nullptr;
  if (command.length == 0 && !command.bits && !command.site && !command.wifi) {
    if (handoff != nullptr) {
      return std::string(handoff) +
             " takes one password of a length given: LENGTH, --bits, --site or --wifi";
    }
    return std::nullopt;  // the dialogue
  }
  command.action = Command::Action::passwords;
  command.count = 1;
  if (!operands.empty()) {
    const std::optional<std::int32_t> copies = parse_whole_number(operands.front());
    if (!copies) {
      return invalid_number("count", operands.front());
    }
    command.count = *copies;
  }
  if (handoff != nullptr && command.count > 1) {
    return std::string(handoff) + " takes one password: COUNT must be 1, not " +
           std::to_string(command.count);
  }
  return std::nullopt;
}

}  // namespace

GivenOptions read_given_options(std::span<const char* const> arguments) {
  std::vector<char*> args;
  for (const char* argument : arguments) {
    args.push_back(const_cast<char*>(argument));  // NOLINT(*-const-cast): getopt moves, not changes
  }
  args.push_back(nullptr);
  Options options;
  options.given.problem = read_options(args, options);
  GivenOptions given = std::move(options.given);
  given.reads_no_config = options.stop || options.list_sites || options.list_syllables;
  for (auto i = static_cast<std::size_t>(optind); i < arguments.size(); ++i) {
    given.operands.emplace_back(args.at(i));
  }
  return given;
}

Command parse_command_line(std::span<const char* const> arguments) {
  // getopt_long moves operands behind the options in the array it is given,
  // so it gets a copy; the strings themselves are not changed.
  std::vector<char*> args;
  for (const char* argument : arguments) {
    args.push_back(const_cast<char*>(argument));  // NOLINT(*-const-cast): see above
  }
  args.push_back(nullptr);
  Options options;
  if (auto problem = read_options(args, options)) {
    return usage_error(std::move(*problem));
  }
  if (options.stop) {
    return with_action(*options.stop);
  }
  const std::span<char* const> operands(args.data() + optind, args.data() + arguments.size());
  if (auto problem = settle(arguments, operands, options)) {
    return usage_error(std::move(*problem));
  }
  return std::move(options.command);
}

std::span<const std::string_view> help_lines() { return help; }
std::span<const std::string_view> version_lines() { return version; }

}  // namespace passgen
