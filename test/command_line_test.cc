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
      {{"-x"}, "invalid option '-x'"},
      {{"--bogus"}, "invalid option '--bogus'"},
      {{"--help=yes"}, "invalid option '--help=yes'"},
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
  EXPECT_EQ(parse({"-x"}).action, Action::usage_error);
  EXPECT_EQ(parse({"16", "2"}), passwords(16, 2));
  EXPECT_EQ(parse({"-h"}).action, Action::help);
  EXPECT_EQ(parse({"16", "2"}), passwords(16, 2));
}

TEST(CommandLine, HelpShowsBothFormsTheAlphabetAndTheStatuses) {
  std::string help;
  for (const std::string_view line : help_lines()) {
    help.append(line).append("\n");
  }
  for (const char* part :
       {"passgen LENGTH [COUNT]", "A-Z, a-z, 0-9 and !", "5.98 bits",
        "16 characters   about  95 bits", "--help", "--version", "Exit status"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(version_lines().front(), "passgen " PASSGEN_VERSION);
}

}  // namespace
}  // namespace passgen
