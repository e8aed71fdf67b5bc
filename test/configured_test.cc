/*
 * Checks how settings from config files combine with the command line. Most cases hand in-memory
 * config text and arguments to configure, then compare the resulting Command with the one
 * parse_command_line makes of an equivalent line written out in full, so the plain parser serves
 * as the yardstick. Other cases pin down error lines, the printing of settings as a profile and
 * the listing of profiles. The last test goes through run_command_line instead and looks at exit
 * status and both output streams. The tests share one example config, whose profiles and their
 * order several expectations depend on.
 */
#include "passgen/program/configured.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fakes.h"
#include "passgen/program/program.h"

namespace passgen {
namespace {

using Action = Command::Action;

// Config files held in memory, or a problem reading them.
class FakeConfigFiles final : public ConfigFiles {
 public:
  explicit FakeConfigFiles(std::vector<ConfigText> texts) : texts_(std::move(texts)) {}
  explicit FakeConfigFiles(std::string problem) : problem_(std::move(problem)) {}
  [[nodiscard]] std::variant<std::vector<ConfigText>, std::string> read() const override {
    // A problem wins over the texts. Each constructor sets only one of the two members, so an
    // object built from texts has an empty problem_ and falls through to them.
    if (!problem_.empty()) {
      return problem_;
    }
    return texts_;
  }
  [[nodiscard]] std::string places() const override { return "here or there"; }
  // A fixed folder, so the absolute path expected from --print-config doesn't depend on where the
  // tests run.
  [[nodiscard]] std::string current_folder() const override { return "/home/u/work"; }

 private:
  std::vector<ConfigText> texts_;
  std::string problem_;
};

// The name given here is what the expected messages start with, as in "u.toml:2:1:", and what -v
// reports as the source of settings.
FakeConfigFiles user_file(const std::string& text) { return FakeConfigFiles({{"u.toml", text}}); }

// Puts the program's name in front, where argv[0] would be. Only pointers are copied, so the
// strings behind them must outlive the call: literals do, and a built string has to be kept in a
// variable.
std::vector<const char*> with_name(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "passgen");
  return arguments;
}

// Takes the files by reference, so there is always a source to read. Tests for no source at all
// call configure directly with a null pointer.
Command configured(const ConfigFiles& files, const std::vector<const char*>& arguments) {
  return configure(with_name(arguments), &files).command;
}

// The same arguments with no config file involved.
Command parsed(const std::vector<const char*>& arguments) {
  return parse_command_line(with_name(arguments));
}

// The keys above the first table are defaults for the profiles too. The pin profile takes symbols
// back with false but keeps the exclusion, and strong inherits the words, list and case of phrase
// while its bits displace the inherited length. The listing test picks profiles by position in
// this order (admin 0, pin 2, clip 5), so a profile inserted or moved here shifts those indexes.
const std::string example =
    "symbols = true\n"
    "exclude = \"0O\"\n"
    "\n"
    "[profile.admin]\n"
    "length = 24\n"
    "rules = \"minlength: 20; required: upper; required: digit\"\n"
    "\n"
    "[profile.phrase]\n"
    "words = true\n"
    "word-list = \"short\"\n"
    "case = \"title\"\n"
    "length = 6\n"
    "\n"
    "[profile.pin]\n"
    "rules = \"allowed: digit\"\n"
    "symbols = false\n"
    "length = 6\n"
    "count = 3\n"
    "\n"
    "[profile.strong]\n"
    "extends = \"phrase\"\n"
    "bits = 100\n"
    "\n"
    "[profile.wifi]\n"
    "wifi = \"Home\"\n"
    "qr = true\n"
    "\n"
    "[profile.clip]\n"
    "clip = 30\n";

// Each row pairs arguments read with the example file and the line that must give an equal Command
// without it. For "-P pin 8", the defaults bring symbols and the exclusion of 0O, pin drops the
// symbols and adds its rules, length 6 and count 3, and the 8 replaces only the length: "-x0O
// --rules=... 8 3". Asking for -w or -p leaves out the defaults about characters, yet a -y typed
// beside -w stays. "-P phrase -p" shows that a changed kind still keeps the profile's length of 6.
TEST(Configured, FileAndCommandLineAmountToTheCommandLineSaidWhole) {
  const FakeConfigFiles files = user_file(example);
  const struct {
    std::vector<const char*> arguments;
    std::vector<const char*> same_as;
  } cases[] = {
      // The defaults: the dialogue keeps its form, with their characters.
      {{}, {"-y", "-x0O"}},
      {{"16"}, {"-y", "-x0O", "16"}},
      {{"-v", "16", "3"}, {"-y", "-x0O", "-v", "16", "3"}},
      // A value given replaces the file's; a kind given replaces its kind.
      {{"-x", "1l", "16"}, {"-y", "-x1l", "16"}},
      {{"--symbols=#", "16"}, {"--symbols=#", "-x0O", "16"}},
      {{"-B", "16"}, {"-y", "-x0O", "-B", "16"}},
      {{"-w", "5"}, {"-w", "5"}},
      {{"-p", "12"}, {"-p", "12"}},
      {{"-w", "-y", "5"}, {"-w", "-y", "5"}},
      // Profiles over the defaults.
      {{"-P", "admin"},
       {"-y", "-x0O", "--rules=minlength: 20; required: upper; required: digit", "24"}},
      {{"-Padmin", "30"},
       {"-y", "-x0O", "--rules=minlength: 20; required: upper; required: digit", "30"}},
      {{"--profile=admin", "-b", "128"},
       {"-y", "-x0O", "--rules=minlength: 20; required: upper; required: digit", "-b", "128"}},
      {{"-P", "phrase"}, {"-w", "--word-list=short", "--case=title", "6"}},
      {{"-P", "phrase", "-p"}, {"-p", "6"}},
      {{"-P", "pin"}, {"-x0O", "--rules=allowed: digit", "6", "3"}},
      {{"-P", "pin", "8"}, {"-x0O", "--rules=allowed: digit", "8", "3"}},
      {{"-P", "pin", "8", "1"}, {"-x0O", "--rules=allowed: digit", "8", "1"}},
      // A LENGTH cancels the profile's bits.
      {{"-P", "strong"}, {"-w", "--word-list=short", "--case=title", "-b", "100"}},
      {{"-P", "strong", "9"}, {"-w", "--word-list=short", "--case=title", "9"}},
      {{"-P", "wifi"}, {"-y", "-x0O", "--wifi=Home", "--qr"}},
      {{"-P", "clip", "20"}, {"-y", "-x0O", "--clip=30", "20"}},
      // Nothing read.
      {{"--no-config", "16"}, {"16"}},
      {{"--no-config"}, {}},
      {{"--list-sites"}, {"--list-sites"}},
      {{"--help"}, {"--help"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(configured(files, c.arguments), parsed(c.same_as))
        << ::testing::PrintToString(c.arguments);
  }
}

TEST(Configured, WithoutSettingsTheCommandLineIsReadAsGiven) {
  const FakeConfigFiles none(std::vector<ConfigText>{});
  const FakeConfigFiles comments = user_file("# nothing yet\n\n# symbols = true\n");
  const FakeConfigFiles only_profiles = user_file("[profile.a]\nlength = 9\n");
  for (const std::vector<const char*>& arguments :
       std::vector<std::vector<const char*>>{{},
                                             {"16"},
                                             {"-y", "12", "4"},
                                             {"16", "x"},
                                             {"--symbols", "!@#", "16"},
                                             {"-w"},
                                             {"1", "2", "3"}}) {
    // Three ways to have nothing to apply: no file, a file of comments only, and a file whose one
    // profile isn't asked for. The length of 9 in that profile must not leak into the command.
    for (const FakeConfigFiles* files : {&none, &comments, &only_profiles}) {
      EXPECT_EQ(configured(*files, arguments), parsed(arguments))
          << ::testing::PrintToString(arguments);
    }
    EXPECT_EQ(configure(with_name(arguments), nullptr).command, parsed(arguments));
  }
}

TEST(Configured, EachFaultGetsOneLineNamingItsPlace) {
  const struct {
    std::string file;
    std::vector<const char*> arguments;
    Action action;
    std::string problem;
  } cases[] = {
      {"symbols = \"abc\"\n",
       {"16"},
       Action::settings_error,
       "u.toml:1:1: invalid symbols 'abc': printable ASCII punctuation or blanks are expected"},
      // Checked whether used or not, in the order of the file.
      {"[profile.a]\nexclude = \"\\u00e9\"\n[profile.b]\nsymbols = \"x\"\n",
       {"16"},
       Action::settings_error,
       "u.toml:2:1: invalid characters to exclude"},
      {"[profile.a]\nwords = true\npronounceable = true\n",
       {"-P", "a"},
       Action::settings_error,
       "u.toml:3:1: -p makes pronounceable passwords, not passphrases: give -p or -w, not both"},
      {"[profile.a]\ncase = \"title\"\nseparator = \".\"\nseparator-set = \"-+\"\nwords = true\n",
       {"-P", "a"},
       Action::settings_error,
       "u.toml:4:1: --separator and --separator-set exclude each other"},
      {"words = true\n[profile.a]\nseparator = \".\"\nseparator-set = \"-+\"\n",
       {"-P", "a"},
       Action::settings_error,
       "u.toml:4:1: --separator and --separator-set exclude each other"},
      {"[profile.a]\ncount = 3\n",
       {"-P", "a"},
       Action::settings_error,
       "u.toml:2:1: 'count' needs a 'length' or 'bits' beside it"},
      {"[profile.a]\nextends = \"b\"\n[profile.b]\nextends = \"a\"\n",
       {"-P", "a"},
       Action::settings_error,
       "u.toml:4:1: profile 'b' extends 'a', which comes back to it"},
      {"words = true\nword-list = \"missing.txt\"\n",
       {},
       Action::settings_error,
       "u.toml:2:1: cannot read 'missing.txt'"},
      {"[profile.admin]\nlength = 9\n",
       {"-P", "amdin"},
       Action::usage_error,
       "unknown profile 'amdin'; did you mean 'admin'?"},
      {"[profile.a]\nclip = 30\n",
       {"-P", "a"},
       Action::usage_error,
       "--clip takes one password of a length given: LENGTH, --bits, --site or --wifi (with the "
       "config file's settings; --no-config leaves them out)"},
      {"",
       {"--no-config", "-P", "a"},
       Action::usage_error,
       "--profile reads the config file, which --no-config leaves unread"},
      {"x = [", {"16"}, Action::settings_error, "u.toml:1:6: "},
  };
  for (const auto& c : cases) {
    const Command command = configured(user_file(c.file), c.arguments);
    EXPECT_EQ(command.action, c.action) << c.file;
    // Only the beginning is compared, so the last row can fix the place, column 6 just past the
    // five characters of "x = [", and leave the wording after it open.
    EXPECT_TRUE(command.problem.starts_with(c.problem)) << c.file << "\n" << command.problem;
  }
  // With no file at all, the message names the places searched, taken from places(), rather than
  // suggesting a similar name.
  const Command no_file = configured(FakeConfigFiles(std::vector<ConfigText>{}), {"-P", "a"});
  EXPECT_EQ(no_file.problem, "no profile 'a': no config file at here or there");
  const Command unreadable = configured(FakeConfigFiles("refusing config file 'u.toml'"), {"16"});
  EXPECT_EQ(unreadable.action, Action::settings_error);
  // What read() reports is passed on word for word, with no place added.
  EXPECT_EQ(unreadable.problem, "refusing config file 'u.toml'");
}

TEST(Configured, AProfileOnlyTheMachinesFileHasStillApplies) {
  const FakeConfigFiles files(
      {{"/etc/passgen/config.toml", "symbols = true\n[profile.m]\nlength = 9\n"},
       {"u.toml", "exclude = \"0O\"\n[profile.u]\nextends = \"m\"\n"}});
  // The result draws on both files: symbols from the first, the exclusion from the second, and the
  // length 9 through u, which extends a profile its own file doesn't define.
  const Configured result = configure(with_name({"-P", "u"}), &files);
  EXPECT_EQ(result.command, parsed({"-y", "-x0O", "9"}));
  EXPECT_EQ(result.files, (std::vector<std::string>{"/etc/passgen/config.toml", "u.toml"}));
  EXPECT_EQ(result.profile, "u");
}

// What --print-config prints, put in a file of its own, makes the same
// command as the settings it was printed from.
TEST(Configured, PrintedSettingsReadBackAsTheSameCommand) {
  // The printed profile is read back as the only file, without the example's defaults, so it must
  // already hold them merged in. The last row has a quote and a backslash in its rules, which
  // survive only if they are escaped when printed.
  const FakeConfigFiles files = user_file(example);
  for (const std::vector<const char*>& arguments :
       std::vector<std::vector<const char*>>{{"16"},
                                             {"-P", "admin", "-B"},
                                             {"-P", "phrase", "--separator= "},
                                             {"-P", "wifi", "--show"},
                                             {"-w", "--separator-set=.-", "-v", "5", "2"},
                                             {"--rules", "minlength: 10; allowed: [\"\\]", "12"}}) {
    std::vector<const char*> printing = arguments;
    printing.push_back("--print-config=again");
    const Command printed = configured(files, printing);
    // Stops here on failure, as the listing would be no table to read back.
    ASSERT_EQ(printed.action, Action::print_config) << printed.problem;
    std::string table;
    for (const std::string& line : printed.listing) {
      table += line + "\n";
    }
    EXPECT_TRUE(table.starts_with("[profile.again]\n"));
    EXPECT_EQ(configured(user_file(table), {"-P", "again"}), configured(files, arguments)) << table;
  }
  // Without a name after --print-config, the profile is called mine.
  const Command bare =
      configured(FakeConfigFiles(std::vector<ConfigText>{}), {"-y", "--print-config"});
  EXPECT_EQ(bare.listing, (std::vector<std::string>{"[profile.mine]", "symbols = true"}));
  // A file named on the command line from the current folder is written
  // whole, as in the config file a relative path starts at its folder.
  const std::string list = "configured-test-words.txt";
  { std::ofstream(list) << "apple\nberry\ncherry\n"; }
  // Kept in a variable because the argument list holds only a pointer into it.
  const std::string word_list = "--word-list=" + list;
  const Command paths = configured(FakeConfigFiles(std::vector<ConfigText>{}),
                                   {"-w", word_list.c_str(), "--print-config"});
  std::remove(list.c_str());
  // The folder in front comes from current_folder() of the fake, not from where the list was
  // really written.
  EXPECT_EQ(paths.listing, (std::vector<std::string>{"[profile.mine]", "words = true",
                                                     "word-list = \"/home/u/work/" + list + "\""}))
      << paths.problem;
}

TEST(Configured, ProfilesAreListedWithWhatTheyAmountTo) {
  const FakeConfigFiles files = user_file(example);
  const Configured result = configure(with_name({"--profiles"}), &files);
  EXPECT_EQ(result.command.action, Action::list_profiles);
  // Must hold before the profiles are indexed below.
  ASSERT_EQ(result.profiles.size(), 6U);
  EXPECT_EQ(result.profiles[0].name, "admin");
  EXPECT_EQ(result.profiles[0].options,
            "--symbols --exclude=0O --rules='minlength: 20; required: upper; required: digit' 24");
  EXPECT_EQ(result.profiles[2].options, "--exclude=0O --rules='allowed: digit' 6 3");
  // Without where it goes: the clip profile counts what it makes.
  EXPECT_EQ(result.profiles[5].command.action, Action::dialogue);
  // No file: none to list, and nothing else is done.
  const Configured none = configure(with_name({"--profiles"}), nullptr);
  EXPECT_EQ(none.command.action, Action::list_profiles);
  EXPECT_TRUE(none.profiles.empty());
  // A bad profile anywhere is the file's fault.
  const Command bad = configured(
      user_file(example + "[profile.z]\nwords = true\npronounceable = true\n"), {"--profiles"});
  // The command line names no profile, yet the clash in z fails the whole listing.
  EXPECT_EQ(bad.action, Action::settings_error);
}

struct Ran {
  std::string out;
  std::string err;
  int status;
};

// Runs the whole program with an empty input and a random source made from the single byte 0, so
// that the password can be predicted.
Ran run(const ConfigFiles& files, std::vector<const char*> arguments) {
  testing::StringSink out;
  testing::StringSink err;
  testing::ChunkReader reader({}, out);
  testing::CyclicBytes random({0});
  const int status = run_command_line(with_name(std::move(arguments)),
                                      {reader, out, err, {}, nullptr, nullptr, &files}, random);
  return {out.text, err.text, status};
}

TEST(Configured, TheProgramSaysWhereSettingsCameFrom) {
  const FakeConfigFiles files = user_file(example);
  const Ran listed = run(files, {"--profiles"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_TRUE(listed.out.starts_with(
      "admin\t--symbols --exclude=0O --rules='minlength: 20; required: upper; required: digit' "
      "24\t"))
      << listed.out;
  // The rules allow digits and the defaults exclude 0, which leaves 9 characters: 6 times log2 of
  // 9 is about 19.0 bits. The count of 3 doesn't multiply it.
  EXPECT_NE(listed.out.find("\npin\t--exclude=0O --rules='allowed: digit' 6 3\t19.0 bits at 6 "
                            "characters\n"),
            std::string::npos)
      << listed.out;
  // Built whole, as -y requires a character of each class: at 16.
  EXPECT_NE(
      listed.out.find("\nclip\t--symbols --exclude=0O --clip=30\t104.0 bits at 16 characters\n"),
      std::string::npos)
      << listed.out;

  // The 4 and the 1 replace pin's length of 6 and count of 3, so a single line of four digits is
  // expected.
  const Ran verbose = run(files, {"-P", "pin", "-v", "4", "1"});
  EXPECT_EQ(verbose.status, 0);
  // The note goes to the error stream, which keeps standard output to the password alone.
  EXPECT_TRUE(verbose.err.starts_with("passgen: settings of u.toml, profile pin\n")) << verbose.err;
  EXPECT_EQ(verbose.out, "1111\n");  // 0 is excluded by the defaults

  // A file to mend gets its line alone, with no --help hint.
  const Ran bad = run(user_file("symbol = true\n"), {"16"});
  EXPECT_EQ(bad.status, 2);
  // Compared whole rather than by its beginning, since a hint after the line would otherwise go
  // unnoticed.
  EXPECT_EQ(bad.err, "passgen: u.toml:1:1: unknown key 'symbol'; did you mean 'symbols'?\n");
  EXPECT_EQ(bad.out, "");
}

}  // namespace
}  // namespace passgen
