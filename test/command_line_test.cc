#include "passgen/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace passgen {
namespace {

using Action = Command::Action;

Command parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "passgen");
  return parse_command_line(arguments);
}

Command passwords(std::int32_t length, std::int32_t count) {
  Command command;
  command.action = Action::passwords;
  command.length = length;
  command.count = count;
  return command;
}

Command only(Action action) {
  Command command;
  command.action = action;
  return command;
}

TEST(CommandLine, ValidVectorsGiveTheirRequest) {
  const struct {
    std::vector<const char*> arguments;
    Command expected;
  } cases[] = {
      {{}, only(Action::dialogue)},
      {{"20"}, passwords(20, 1)},
      {{"16", "5"}, passwords(16, 5)},
      {{"1", "2147483647"}, passwords(1, 2147483647)},
      {{"007"}, passwords(7, 1)},
      {{"--", "12"}, passwords(12, 1)},
      {{"-h"}, only(Action::help)},
      {{"--help"}, only(Action::help)},
      {{"--he"}, only(Action::help)},  // abbreviated, as GNU tools allow
      {{"-V"}, only(Action::version)},
      {{"--version"}, only(Action::version)},
      // Options may follow operands, and the first one decides.
      {{"16", "--help"}, only(Action::help)},
      {{"-V", "-h"}, only(Action::version)},
      {{"-hV"}, only(Action::help)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.arguments), c.expected) << testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, UsageErrorsNameTheProblemAndTheArgument) {
  const struct {
    std::vector<const char*> arguments;
    std::string starts_with;
  } cases[] = {
      {{"0"}, "invalid length '0'"},
      {{"abc"}, "invalid length 'abc'"},
      {{"12abc"}, "invalid length '12abc'"},
      {{""}, "invalid length ''"},
      {{" 12"}, "invalid length ' 12'"},
      {{"+12"}, "invalid length '+12'"},
      {{"2147483648"}, "invalid length '2147483648'"},
      {{"99999999999999999999999"}, "invalid length '99999999999999999999999'"},
      {{"--", "-3"}, "invalid length '-3'"},
      {{"16", "0"}, "invalid count '0'"},
      {{"16", "x"}, "invalid count 'x'"},
      {{"16", "2147483648"}, "invalid count '2147483648'"},
      {{"1", "2", "3"}, "extra operand '3'"},
      {{"-3"}, "invalid option '-3'"},
      {{"-q"}, "invalid option '-q'"},
      {{"--bogus"}, "invalid option '--bogus'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--verb=1"}, "option '--verbose' doesn't allow an argument"},
      {{"16", "-q"}, "invalid option '-q'"},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    EXPECT_EQ(command.action, Action::usage_error) << testing::PrintToString(c.arguments);
    EXPECT_TRUE(command.problem.starts_with(c.starts_with)) << command.problem;
    EXPECT_EQ(command.problem.find('\n'), std::string::npos) << "one line";
  }
}

TEST(CommandLine, ParsesAfreshEachTime) {
  // getopt keeps its place between calls; a second parse must not go on
  // where the first one stopped.
  EXPECT_EQ(parse({"-q"}).action, Action::usage_error);
  EXPECT_EQ(parse({"16", "2"}), passwords(16, 2));
  EXPECT_EQ(parse({"-h"}).action, Action::help);
  EXPECT_EQ(parse({"16", "2"}), passwords(16, 2));
}

TEST(CommandLine, HelpShowsEveryFormAndOptionTheAlphabetAndTheStatuses) {
  std::string help;
  for (const std::string_view line : help_lines()) {
    help.append(line).append("\n");
    EXPECT_LE(line.size(), 79U) << line;
  }
  for (const char* part :
       {"passgen [OPTION]... LENGTH [COUNT]", "--bits=N [COUNT]", "A-Z, a-z, 0-9 and !",
        "5.98 bits", "16 characters    95.6 bits", "12 characters    71.7 bits",
        "-y, --symbols[=SET]", "-B, --no-ambiguous", "-x, --exclude=CHARS", "-r, --rules=RULES",
        "-v, --verbose", "-b, --bits=N", "-w, --words", "--separator=SEP", "--help", "--version",
        "at most 1024 characters", "follow the operands", "Exit status"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(version_lines().front(), "passgen " PASSGEN_VERSION);
}

// The policy that make_policy() gives for these options.
PasswordPolicy policy_of(const CharacterOptions& options) {
  return std::get<PasswordPolicy>(make_policy(options));
}

CharacterOptions symbols(CharSet set, CharSet excluded = {}) {
  CharacterOptions options;
  options.symbols = set;
  options.excluded = excluded;
  return options;
}

CharacterOptions excluding(CharSet excluded) {
  CharacterOptions options;
  options.excluded = excluded;
  return options;
}

CharacterOptions rules(std::initializer_list<std::string_view> texts, CharSet excluded = {}) {
  CharacterOptions options;
  PasswordRules rules;
  for (const std::string_view text : texts) {
    rules = std::get<PasswordRules>(parse_rules(text, rules));
  }
  options.rules = rules;
  options.excluded = excluded;
  return options;
}

TEST(CommandLine, CharacterOptionsBecomeThePolicy) {
  const struct {
    std::vector<const char*> arguments;
    PasswordPolicy policy;
  } cases[] = {
      {{"16"}, PasswordPolicy{}},
      {{"-y", "16"}, policy_of(symbols(classes::punctuation))},
      {{"--symbols", "16"}, policy_of(symbols(classes::punctuation))},
      {{"--symbols=@#%", "16"}, policy_of(symbols(CharSet::of("@#%")))},
      {{"--sym=@", "-y", "16"}, policy_of(symbols(classes::punctuation))},  // the last counts
      {{"-yB", "16"}, policy_of(symbols(classes::punctuation, look_alikes))},
      {{"-x", "ab", "--exclude=c", "16"}, policy_of(excluding(CharSet::of("abc")))},
      {{"-xab", "16"}, policy_of(excluding(CharSet::of("ab")))},
      {{"--no-ambiguous", "16"}, policy_of(excluding(look_alikes))},
      {{"-r", "minlength: 8", "--rules=required: digit", "16"},
       policy_of(rules({"minlength: 8", "required: digit"}))},
      {{"16", "--rules", "allowed: lower", "-B"},
       policy_of(rules({"allowed: lower"}, look_alikes))},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    EXPECT_EQ(command.action, Action::passwords)
        << testing::PrintToString(c.arguments) << command.problem;
    EXPECT_EQ(command.policy, c.policy) << testing::PrintToString(c.arguments);
  }
  // Without -x applied to it, the default is the 63.
  EXPECT_EQ(PasswordPolicy{}.allowed, CharSet::of(pass));
}

TEST(CommandLine, BitsVerboseAndWordsSetTheirFields) {
  const struct {
    std::vector<const char*> arguments;
    Action action;
    std::int32_t length;
    std::int32_t count;
    std::optional<std::uint32_t> bits;
    bool verbose;
    bool words;
    std::string separator;
  } cases[] = {
      {{"-v", "16"}, Action::passwords, 16, 1, {}, true, false, "-"},
      {{"-v"}, Action::dialogue, 0, 0, {}, true, false, "-"},
      {{"--bits", "128"}, Action::passwords, 0, 1, 128, false, false, "-"},
      {{"-b", "64", "-b80", "5"}, Action::passwords, 0, 5, 80, false, false, "-"},
      {{"--bits=128", "-y", "5"}, Action::passwords, 0, 5, 128, false, false, "-"},
      {{"-w", "6"}, Action::passwords, 6, 1, {}, false, true, "-"},
      {{"-w"}, Action::dialogue, 0, 0, {}, false, true, "-"},
      {{"-wv", "6", "5", "--separator= "}, Action::passwords, 6, 5, {}, true, true, " "},
      {{"-w", "--separator=", "--bits", "80"}, Action::passwords, 0, 1, 80, false, true, ""},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    const std::string name = testing::PrintToString(c.arguments);
    EXPECT_EQ(command.action, c.action) << name << command.problem;
    EXPECT_EQ(command.length, c.length) << name;
    EXPECT_EQ(command.count, c.count) << name;
    EXPECT_EQ(command.bits, c.bits) << name;
    EXPECT_EQ(command.verbose, c.verbose) << name;
    EXPECT_EQ(command.words, c.words) << name;
    EXPECT_EQ(command.separator, c.separator) << name;
  }
}

TEST(CommandLine, BadOptionsAndSettingsNameTheProblem) {
  const std::string all = std::string(pass);
  const struct {
    std::vector<const char*> arguments;
    std::string problem;
  } cases[] = {
      {{"--ver"}, "option '--ver' is ambiguous: '--version' or '--verbose'"},
      {{"--s=x"}, "option '--s' is ambiguous: '--symbols' or '--separator'"},
      {{"--rules"}, "option '--rules' requires an argument"},
      {{"--ru"}, "option '--rules' requires an argument"},
      {{"16", "-x"}, "option '-x' requires an argument"},
      {{"-b"}, "option '-b' requires an argument"},
      {{"-r", "required: purple"}, "rules, column 11: unknown class 'purple'"},
      {{"-r", "minlength: 8", "-r", "maxlength: 4"},
       "rules, column 12: minlength 8 is above maxlength 4"},
      {{"--symbols=abc"}, "invalid symbols 'abc': printable ASCII punctuation is expected"},
      {{"--symbols="}, "invalid symbols '': printable ASCII punctuation is expected"},
      {{"--symbols=@ "}, "invalid symbols '@ ': printable ASCII punctuation is expected"},
      {{"--bits=0"}, "invalid number of bits '0': a whole number from 1 to 2147483647 is expected"},
      {{"--bits=1e3"},
       "invalid number of bits '1e3': a whole number from 1 to 2147483647 is expected"},
      {{"--bits=128", "16", "5"}, "extra operand '5': with --bits, only COUNT may follow"},
      {{"--bits=128", "x"}, "invalid count 'x': a whole number from 1 to 2147483647 is expected"},
      {{"-x", "!", "-x", all.c_str(), "8"}, "no character is left to draw from"},
      {{"--symbols=|", "-B", "8"}, "no character is left of the required class '|'"},
      {{"-w", "-y"},
       "-w makes passphrases of words; it takes no character option (-y, --symbols, -B, -x, "
       "--rules)"},
      {{"-w", "--rules=minlength: 2", "4"},
       "-w makes passphrases of words; it takes no character option (-y, --symbols, -B, -x, "
       "--rules)"},
      {{"--separator=+", "8"}, "--separator is for passphrases: give -w as well"},
      {{"-w", "--separator=a"},
       "invalid separator 'a': printable ASCII without letters is expected"},
      {{"-w", "--separator=\t"},
       "invalid separator '\t': printable ASCII without letters is expected"},
      {{"-w", "0"}, "invalid word count '0': a whole number from 1 to 2147483647 is expected"},
      {{"-w", "six"}, "invalid word count 'six': a whole number from 1 to 2147483647 is expected"},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    EXPECT_EQ(command.action, Action::usage_error) << testing::PrintToString(c.arguments);
    EXPECT_EQ(command.problem, c.problem) << testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace passgen
