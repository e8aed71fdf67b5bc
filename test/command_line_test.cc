/*
 * Checks how argument vectors become a Command, by calling the parser directly instead of starting
 * the binary. The tests are largely tables: the words of a row go through parse(), and the
 * resulting fields, or the text of the problem, are compared with the row. Expected policies are
 * built with make_policy(), parse_rules() and rules_of_all(), so those rows check that options
 * reach these functions with the right input, not that the functions themselves are right. Many
 * messages are pinned word for word, so new wording has to be changed here as well. Rows about
 * sites and word lists also depend on the embedded data and on the files in PASSGEN_FIXTURES.
 */
#include "passgen/program/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace passgen {
namespace {

using Action = Command::Action;

// Puts the program's name in front, where argv[0] would be, so rows hold just the words a user
// types. The vector is taken by value, which leaves the row unchanged for the failure message.
Command parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "passgen");
  return parse_command_line(arguments);
}

// Builds the whole Command expected for a plain request. Fields not set here keep their defaults,
// so comparing with it also catches a parser that changes something it was not asked to.
Command passwords(std::int32_t length, std::int32_t count) {
  Command command;
  command.action = Action::passwords;
  command.length = length;
  command.count = count;
  return command;
}

// The same for a request without numbers: length, count and the rest must still have their
// defaults.
Command only(Action action) {
  Command command;
  command.action = action;
  return command;
}

// Numbers are read as decimal, so '007' is 7, and 2147483647, the largest 32-bit signed value, is
// still accepted. A lone operand is LENGTH and leaves COUNT at 1, while no words at all lead to
// the dialogue, not to an error.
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
    // Commands are compared whole. The printed words tell which row failed, since the loop goes on
    // after a mismatch.
    EXPECT_EQ(parse(c.arguments), c.expected) << testing::PrintToString(c.arguments);
  }
}

// An operand must consist of digits alone: a sign, a blank or trailing letters make it invalid,
// and 2147483648 is one too many for 32 bits. '-3' is taken as an option unless '--' comes before
// it, when it becomes a bad LENGTH. In '-w6' the -w takes no value, so the 6 is read as a further
// short option and is the one named; '-vy16' likewise stops at the 1.
TEST(CommandLine, UsageErrorsNameTheProblemAndTheArgument) {
  const struct {
    std::vector<const char*> arguments;
    // The beginning is enough here. The endings that state the accepted range are pinned in
    // BadOptionsAndSettingsNameTheProblem.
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
      {{"-w6"}, "invalid option '-6'; options and operands are separate words, as in '-w 6'"},
      {{"-vy16"}, "invalid option '-1'; options and operands are separate words, as in '-vy 16'"},
      {{"-q"}, "invalid option '-q'"},
      {{"--bogus"}, "invalid option '--bogus'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--verb=1"}, "option '--verbose' doesn't allow an argument"},
      {{"16", "-q"}, "invalid option '-q'"},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    EXPECT_EQ(command.action, Action::usage_error) << testing::PrintToString(c.arguments);
    // The whole problem is printed on failure, since the comparison alone would just say false.
    EXPECT_TRUE(command.problem.starts_with(c.starts_with)) << command.problem;
    EXPECT_EQ(command.problem.find('\n'), std::string::npos) << "one line";
  }
}

// A mistyped option, one of pwgen's or an operand given as an option gets
// one line that leads to passgen's way; nothing near gets no guess.
TEST(CommandLine, RefusedOptionsLeadTheRightWay) {
  // Starts with the quote that closes the option's name, so "invalid option '-s" + pwgen reads:
  // invalid option '-s', which is pwgen's; and the advice follows.
  const std::string pwgen = "', which is pwgen's; ";
  // The rows fall into groups: near misses of a long option, LENGTH and COUNT given as options,
  // options of pwgen, and seconds attached to -c. In a cluster the refused letter is named, not
  // the word: '-Bs' reports '-s', because -B is valid here. A misspelt option is quoted with its
  // value, as in '--sitee=a.com', whereas '--num-passwords=5' is named without it.
  const struct {
    std::vector<const char*> arguments;
    std::string problem;
  } cases[] = {
      {{"--sybmols", "16"}, "invalid option '--sybmols'; did you mean '--symbols'?"},
      {{"--sitee=a.com"}, "invalid option '--sitee=a.com'; did you mean '--site'?"},
      {{"--sixe"}, "invalid option '--sixe'; did you mean '--site'?"},
      {{"--wordz", "6"}, "invalid option '--wordz'; did you mean '--words'?"},
      {{"--colour"}, "invalid option '--colour'"},
      {{"--lenght=16"},
       "invalid option '--lenght=16'; LENGTH and COUNT are operands, as in "
       "'passgen 16 5'"},
      {{"--length", "16"},
       "invalid option '--length'; LENGTH and COUNT are operands, as in "
       "'passgen 16 5'"},
      {{"16", "--count=5"},
       "invalid option '--count=5'; LENGTH and COUNT are operands, as in "
       "'passgen 16 5'"},
      {{"-s", "16"},
       "invalid option '-s" + pwgen +
           "passgen's passwords are always completely "
           "random, as pwgen -s makes them: leave it out"},
      {{"--secure"},
       "invalid option '--secure" + pwgen +
           "passgen's passwords are always "
           "completely random, as pwgen -s makes them: leave it out"},
      {{"-Bs", "16"},
       "invalid option '-s" + pwgen +
           "passgen's passwords are always completely "
           "random, as pwgen -s makes them: leave it out"},
      {{"-0"}, "invalid option '-0" + pwgen + "to leave the digits out, -x 0123456789"},
      {{"--no-numerals"},
       "invalid option '--no-numerals" + pwgen + "to leave the digits out, -x 0123456789"},
      {{"-A"},
       "invalid option '-A" + pwgen + "to leave the capitals out, --rules 'allowed: lower, digit'"},
      {{"-1"},
       "invalid option '-1" + pwgen + "passgen writes one password a line already: leave it out"},
      {{"-N", "5"},
       "invalid option '-N" + pwgen +
           "COUNT is an operand: 'passgen 16 5' writes five passwords of 16"},
      {{"--num-passwords=5"},
       "invalid option '--num-passwords" + pwgen +
           "COUNT is an operand: 'passgen 16 5' writes five passwords of 16"},
      {{"--capitalize"},
       "invalid option '--capitalize" + pwgen +
           "passgen's passwords may hold capitals already; to require one, "
           "--rules 'required: upper; allowed: lower, digit'"},
      {{"-c30"},
       "invalid option '-3'; for the clipboard's seconds, give '--clip=30' ('-c 30' "
       "copies a password of 30 characters)"},
      {{"-c=30"},
       "invalid option '-='; for the clipboard's seconds, give '--clip=30' ('-c 30' "
       "copies a password of 30 characters)"},
      {{"--rules", "0O1l", "16"},
       "rules, column 1: unknown property '0O1l'; to leave these "
       "characters out, give -x '0O1l' (pwgen's -r is passgen's -x)"},
      // Not bare characters: no hint.
      {{"--rules", "minlength 8", "16"}, "rules, column 11: missing ':' after 'minlength'"},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    EXPECT_EQ(command.action, Action::usage_error) << testing::PrintToString(c.arguments);
    // Compared in full, unlike the test above, because the advice at the end is what matters here.
    EXPECT_EQ(command.problem, c.problem);
  }
  // pwgen's -c and -v are passgen's own.
  EXPECT_EQ(parse({"-v", "16"}).action, Action::passwords);
  // A -c without a value means 45 seconds, and the word after it is still LENGTH.
  EXPECT_EQ(parse({"-c", "16"}).clip_seconds, 45U);
}

// A list takes no option that hands a password on; --wifi-hidden needs
// --wifi; and bounds that --wifi cannot meet name the part that set them.
TEST(CommandLine, HandingOnOptionsGoWithPasswordsAlone) {
  // The last two rows are about bounds that cannot both hold. --wifi brings 8 to 63 characters: a
  // site that stops at 4 is below its minimum, and rules that start at 70 are above its maximum.
  // The message names the origin of the lower bound first, then that of the upper one.
  const struct {
    std::vector<const char*> arguments;
    std::string problem;
  } cases[] = {
      {{"--list-sites", "--clip"},
       "--list-sites writes a list and hands no password on: give it no --clip"},
      {{"--list-sites", "--qr"},
       "--list-sites writes a list and hands no password on: give it no --qr"},
      {{"--list-syllables", "--wifi=Home"},
       "--list-syllables writes a list and hands no password on: give it no --wifi"},
      {{"--wifi-hidden", "16"},
       "--wifi-hidden is for --wifi: it marks the network's code as hidden"},
      {{"--wifi=Home", "--site", "packageconciergeadmin.com"},
       "--wifi requires at least 8 characters and packageconciergeadmin.com allows at most 4"},
      {{"--wifi=Home", "--rules", "minlength: 70"},
       "--rules requires at least 70 characters and --wifi allows at most 63"},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    EXPECT_EQ(command.action, Action::usage_error) << testing::PrintToString(c.arguments);
    EXPECT_EQ(command.problem, c.problem);
  }
  // The counterpart to the refused '--wifi-hidden 16'. No LENGTH is needed, since --wifi brings
  // bounds of its own.
  const Command hidden = parse({"--wifi=Home", "--wifi-hidden", "--qr"});
  EXPECT_TRUE(hidden.wifi_hidden) << hidden.problem;
}

TEST(CommandLine, ParsesAfreshEachTime) {
  // getopt keeps its place between calls; a second parse must not go on
  // where the first one stopped.
  EXPECT_EQ(parse({"-q"}).action, Action::usage_error);
  // This comes after a parse that ended in an error; the same check below comes after one that
  // ended in success.
  EXPECT_EQ(parse({"16", "2"}), passwords(16, 2));
  EXPECT_EQ(parse({"-h"}).action, Action::help);
  EXPECT_EQ(parse({"16", "2"}), passwords(16, 2));
}

// Checks the layout of the help and that certain parts are in it, not its full text. A new option
// needs a new entry in the list below to be covered.
TEST(CommandLine, HelpShowsEveryFormAndOptionTheAlphabetAndTheStatuses) {
  std::string help;
  for (const std::string_view line : help_lines()) {
    help.append(line).append("\n");
    // 79 columns fit a terminal of 80 without wrapping.
    EXPECT_LE(line.size(), 79U) << line;
  }
  for (const std::string_view line : version_lines()) {
    EXPECT_LE(line.size(), 79U) << line;
  }
  // The figures follow from an alphabet of 63 characters: log2(63) is about 5.977 bits, shown as
  // 5.98. Sixteen characters give 95.6 bits and twelve give 71.7. They are worked out from the
  // unrounded value: 16 times 5.98 would give 95.7. If the alphabet changes, these entries must
  // change too.
  for (const char* part : {"passgen [OPTION]... LENGTH [COUNT]",
                           "--bits=N [COUNT]",
                           "A-Z, a-z, 0-9 and !",
                           "5.98 bits",
                           "16 characters    95.6 bits",
                           "12 characters    71.7 bits",
                           "-y, --symbols[=SET]",
                           "-B, --no-ambiguous",
                           "-x, --exclude=CHARS",
                           "-r, --rules=RULES",
                           "-v, --verbose",
                           "-b, --bits=N",
                           "-w, --words",
                           "--separator=SEP",
                           "--help",
                           "--version",
                           "at most 1024 characters",
                           "follow the operands",
                           "Exit status",
                           "--site=DOMAIN",
                           "--sites-file=FILE",
                           "--list-sites",
                           "-p, --pronounceable",
                           "--list-syllables",
                           "-P, --profile=NAME",
                           "--profiles",
                           "--print-config[=NAME]",
                           "--no-config",
                           "~/.config/passgen/config.toml"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // PASSGEN_VERSION is a string literal from the build, joined to the text before it by the
  // compiler.
  EXPECT_EQ(version_lines().front(), "passgen " PASSGEN_VERSION);
}

// The policy that make_policy() gives for these options.
PasswordPolicy policy_of(const CharacterOptions& options) {
  // std::get throws if make_policy() reports a problem instead, so a mistake in a row's expected
  // options ends the test and is not compared as if it were a policy.
  return std::get<PasswordPolicy>(make_policy(options));
}

// Options as -y or --symbols=SET would leave them, with an exclusion for rows that add -B.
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

// Each text is parsed on top of the result of the one before, which is how repeated --rules
// options are expected to add up.
CharacterOptions rules(std::initializer_list<std::string_view> texts, CharSet excluded = {}) {
  CharacterOptions options;
  PasswordRules rules;
  for (const std::string_view text : texts) {
    // The earlier rules are handed in, so a text adds to them and does not start afresh. A text
    // that does not parse throws here.
    rules = std::get<PasswordRules>(parse_rules(text, rules));
  }
  options.rules = rules;
  options.excluded = excluded;
  return options;
}

// The same setting is given in several spellings, which must end in equal policies: short, long,
// abbreviated, clustered as in '-yB', with the value attached or as the next word. Repeated
// exclusions add up, so '-x ab' and '--exclude=c' together leave out a, b and c. Options may also
// come after LENGTH, as the last row shows.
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
      {{"-x", " ", "16"}, policy_of(excluding(CharSet::of(" ")))},  // a blank is printable
      {{"--no-ambiguous", "16"}, policy_of(excluding(look_alikes))},
      {{"-r", "minlength: 8", "--rules=required: digit", "16"},
       policy_of(rules({"minlength: 8", "required: digit"}))},
      {{"16", "--rules", "allowed: lower", "-B"},
       policy_of(rules({"allowed: lower"}, look_alikes))},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    // Checked first, with the problem printed: a refused row would otherwise show up as a puzzling
    // difference between policies.
    EXPECT_EQ(command.action, Action::passwords)
        << testing::PrintToString(c.arguments) << command.problem;
    EXPECT_EQ(command.policy, c.policy) << testing::PrintToString(c.arguments);
  }
  // Without -x applied to it, the default is the 63.
  EXPECT_EQ(PasswordPolicy{}.allowed, CharSet::of(pass));
}

// With --bits the length follows from the strength, so a lone operand is COUNT: '-b 64 -b80 5'
// gives five passwords of 80 bits, the later value winning, and length stays 0. Without --bits or
// an operand, -v, -w and -p lead to the dialogue with length and count both 0, but their own
// fields are set all the same.
TEST(CommandLine, BitsVerboseAndWordsSetTheirFields) {
  const struct {
    std::vector<const char*> arguments;
    Action action;
    std::int32_t length;
    std::int32_t count;
    // Empty when --bits is not given, which is not the same as a number.
    std::optional<std::uint32_t> bits;
    bool verbose;
    bool words;
    // The hyphen is the default and is expected even in rows without -w. An empty string is a
    // valid choice, made by '--separator=' with nothing after it.
    std::string separator;
    // The default lets rows that are not about -p leave this last field out.
    bool pronounceable = false;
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
      {{"-p", "16", "3"}, Action::passwords, 16, 3, {}, false, false, "-", true},
      {{"--pronounceable"}, Action::dialogue, 0, 0, {}, false, false, "-", true},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    const std::string name = testing::PrintToString(c.arguments);
    // Adding the problem to the row's name shows why a row was refused, if it was.
    EXPECT_EQ(command.action, c.action) << name << command.problem;
    EXPECT_EQ(command.length, c.length) << name;
    EXPECT_EQ(command.count, c.count) << name;
    EXPECT_EQ(command.bits, c.bits) << name;
    EXPECT_EQ(command.verbose, c.verbose) << name;
    EXPECT_EQ(command.words, c.words) << name;
    EXPECT_EQ(command.style.separator, c.separator) << name;
    EXPECT_EQ(command.pronounceable, c.pronounceable) << name;
  }
}

TEST(CommandLine, PassphraseOptionsShapeThePassphrases) {
  // The list is the first field of the style, so rows that set a later one have to name it. This
  // is the list expected when --word-list is not given.
  const auto large = WordList::large();
  // When --word-list is repeated, the last one counts. In the last row -x takes the hyphen out of
  // use, yet the style still holds the full list and the set '+-' as given: what the characters
  // allow is applied apart from the style.
  const struct {
    std::vector<const char*> arguments;
    PassphraseStyle style;
  } cases[] = {
      {{"-w"}, {}},
      {{"-w", "--case=title", "--separator=+"}, {large, WordCase::title, "+", ""}},
      {{"-w", "--case=random", "--separator-set=0123456789"},
       {large, WordCase::random, "-", "0123456789"}},
      {{"-w", "--word-list=large", "--word-list=short"}, {WordList::short_list(), {}, "-", ""}},
      // The same words with a separator that writes each passphrase once.
      {{"-w", "--word-list=" PASSGEN_FIXTURES "/two-ways.txt", "--separator=+", "3"},
       {std::get<WordList>(read_word_list("drop\ndown\ndrop-down\n")), {}, "+", ""}},
      // ... or with the hyphen left out, which takes drop-down and '-' away.
      {{"-w", "--word-list=" PASSGEN_FIXTURES "/two-ways.txt", "--separator-set=+-", "-x-", "3"},
       {std::get<WordList>(read_word_list("drop\ndown\ndrop-down\n")), {}, "-", "+-"}},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    // The problem is compared with an empty string, so a refused row prints its reason.
    EXPECT_EQ(command.problem, "") << testing::PrintToString(c.arguments);
    EXPECT_EQ(command.style, c.style) << testing::PrintToString(c.arguments);
  }
}

// Covers refusals that come from a value or from options that do not go together, with the full
// message. A new option whose name begins with 's' changes the list of candidates for '--s', and
// with it that row.
TEST(CommandLine, BadOptionsAndSettingsNameTheProblem) {
  // A named string, because a row keeps a pointer from c_str() that must stay valid until the loop
  // is done. Excluding these 63 characters leaves the default alphabet empty.
  const std::string all = std::string(pass);
  // Some rows depend on what is left after the settings are combined. '--symbols=|' with -B fails
  // because the bar is itself a look-alike, so the required class is empty. 'required: digit' on
  // its own allows digits alone, which rules out all 7776 words. The long -x leaves just a, d and
  // the hyphen, from which a single word can be written, and one word offers no choice to draw
  // from. '--ru' is unique and is reported by its full name, while '--ver' fits two options and is
  // refused.
  const struct {
    std::vector<const char*> arguments;
    std::string problem;
  } cases[] = {
      {{"--ver"}, "option '--ver' is ambiguous: '--version' or '--verbose'"},
      {{"--s=x"},
       "option '--s' is ambiguous: '--symbols', '--separator', '--separator-set', '--site', "
       "'--sites-file' or '--show'"},
      {{"--rules"}, "option '--rules' requires an argument"},
      {{"--ru"}, "option '--rules' requires an argument"},
      {{"16", "-x"}, "option '-x' requires an argument"},
      {{"-b"}, "option '-b' requires an argument"},
      {{"-r", "required: purple"}, "rules, column 11: unknown class 'purple'"},
      {{"-r", "minlength: 8", "-r", "maxlength: 4"},
       "rules 2, column 12: minlength 8 is above maxlength 4"},
      {{"--symbols=abc"},
       "invalid symbols 'abc': printable ASCII punctuation or blanks are expected"},
      {{"--symbols="}, "invalid symbols '': printable ASCII punctuation or blanks are expected"},
      {{"--symbols=@\t"},
       "invalid symbols '@\\t': printable ASCII punctuation or blanks are expected"},
      {{"--bits=0"}, "invalid number of bits '0': a whole number from 1 to 2147483647 is expected"},
      {{"--bits=1e3"},
       "invalid number of bits '1e3': a whole number from 1 to 2147483647 is expected"},
      {{"--bits=128", "16", "5"}, "extra operand '5': with --bits, only COUNT may follow"},
      {{"--bits=128", "x"}, "invalid count 'x': a whole number from 1 to 2147483647 is expected"},
      {{"-x", "!", "-x", all.c_str(), "8"}, "no character is left to draw from"},
      {{"--symbols=|", "-B", "8"}, "no character is left of the required class '|'"},
      // Passphrases draw only the words and separators the characters allow.
      {{"-w", "-x", "-", "4"},
       "the separator '-' holds a character these settings do not allow; --separator or "
       "--separator-set can choose others"},
      {{"-w", "--symbols=!", "--separator-set=+-"},
       "no character of the separator set '+-' is allowed by these settings"},
      {{"-w", "--rules=required: digit", "4"},
       "no word of the list's 7776 is left: each holds a character these settings do not allow"},
      {{"-w", "--rules=allowed: lower, [-]", "-x", "bcefghijklmnopqrstuvwxyz", "4"},
       "one word alone of the list's 7776 is left: every other holds a character these "
       "settings do not allow"},
      {{"--separator=+", "8"}, "--separator is for passphrases: give -w as well"},
      {{"-w", "--separator=a"},
       "invalid separator 'a': printable ASCII without letters is expected"},
      {{"-w", "--separator=\t"},
       "invalid separator '\\t': printable ASCII without letters is expected"},
      {{"-w", "0"}, "invalid word count '0': a whole number from 1 to 2147483647 is expected"},
      // Options for passphrases.
      {{"--case=title", "8"},
       "--case is for passphrases and pronounceable passwords: give -w or -p as well"},
      {{"--separator-set=12", "8"}, "--separator-set is for passphrases: give -w as well"},
      {{"--word-list=short"}, "--word-list is for passphrases: give -w as well"},
      {{"-p", "-w", "8"},
       "-p makes pronounceable passwords, not passphrases: give -p or -w, not both"},
      {{"-p", "--separator-set=12", "8"},
       "--separator-set is for passphrases: a pronounceable password has no words to choose or "
       "separate"},
      {{"-p", "--separator=", "8"},
       "--separator is for passphrases: a pronounceable password has no words to choose or "
       "separate"},
      {{"--list-syllables", "8"}, "--list-syllables takes no operand and no --list-sites"},
      {{"-w", "--case=upper"}, "invalid case 'upper': lower, title or random is expected"},
      {{"-w", "--separator-set=1a"},
       "invalid separator set '1a': printable ASCII without letters, at least one character and "
       "none twice, is expected"},
      {{"-w", "--separator-set=11"},
       "invalid separator set '11': printable ASCII without letters, at least one character and "
       "none twice, is expected"},
      {{"-w", "--separator-set="},
       "invalid separator set '': printable ASCII without letters, at least one character and "
       "none twice, is expected"},
      {{"-w", "--separator=-", "--separator-set=12"},
       "--separator and --separator-set exclude each other"},
      {{"-w", "--word-list=" PASSGEN_FIXTURES "/two-ways.txt"},
       "these settings write 'drop-down' two ways: 'drop-down', and 'drop' '-' 'down'; passgen "
       "makes each passphrase one way only"},
      {{"-w", "--word-list=" PASSGEN_FIXTURES "/sites.json"},
       PASSGEN_FIXTURES "/sites.json, line 2: '    \"Apple.com.\": {' is not a word: printable "
                        "ASCII without blanks, 1 to 64 characters, is expected"},
      {{"-w", "--word-list=" PASSGEN_FIXTURES "/none"},
       "cannot read '" PASSGEN_FIXTURES "/none': No such file or directory"},
      // Which of several rules texts is wrong; one alone is "rules".
      {{"-r", "required: purple", "-r", "minlength: 8"},
       "rules 1, column 11: unknown class 'purple'"},
      // Exclusions are printable characters; a blank is one.
      {{"-x", "\xC3\xA9"}, "invalid characters to exclude '\xC3\xA9': printable ASCII is expected"},
      {{"-x", "\t", "8"}, "invalid characters to exclude '\\t': printable ASCII is expected"},
      // A set given to --symbols as a word of its own.
      {{"--symbols", "!@#$%", "16"},
       "invalid length '!@#$%': a whole number from 1 to 2147483647 is expected; --symbols takes "
       "its set after '=', as in --symbols='!@#$%'"},
      {{"-By", "@#", "16"},
       "invalid length '@#': a whole number from 1 to 2147483647 is expected; --symbols takes its "
       "set after '=', as in --symbols='@#'"},
      {{"-x", "a", "abc"}, "invalid length 'abc': a whole number from 1 to 2147483647 is expected"},
      // Nothing raw from the command line reaches a message.
      {{"\x1b]0;title\a"},
       "invalid length '\\x1b]0;title\\a': a whole number from 1 to 2147483647 is expected"},
      {{"--\x1b[2J"}, "invalid option '--\\x1b[2J'"},
      {{"-w", "six"}, "invalid word count 'six': a whole number from 1 to 2147483647 is expected"},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    // The action is checked as well as the text, because a caller decides by the action whether
    // there is a problem to show.
    EXPECT_EQ(command.action, Action::usage_error) << testing::PrintToString(c.arguments);
    EXPECT_EQ(command.problem, c.problem) << testing::PrintToString(c.arguments);
  }
}

// Kept at namespace scope, since rows in several tests hold pointers from its c_str().
const std::string fixture = PASSGEN_FIXTURES "/sites.json";

// The policy and bounds' origins that --site gives for these rules texts.
struct SitePolicy {
  // What the password must follow once the rules of the site and those from --rules are joined.
  PasswordPolicy policy;
  // The name of the part that set the lower bound, a domain or '--rules'; empty if none did.
  // Messages about bounds that conflict use such names.
  std::string min_length_by;
  // The same for the upper bound. The two may come from different parts.
  std::string max_length_by;
};

// Takes pairs of a name and a rules text, in the order in which they apply. The texts are parsed
// separately, unlike in rules(), because rules_of_all() needs to know which part a bound came
// from.
SitePolicy site_policy(std::vector<std::pair<std::string, std::string>> texts) {
  std::vector<NamedRules> parts;
  for (const auto& [name, text] : texts) {
    parts.push_back({name, std::get<PasswordRules>(parse_rules(text))});
  }
  // Throws if the parts contradict each other, so an expected policy cannot be built from rules
  // that could not be followed.
  JointRules joint = std::get<JointRules>(rules_of_all(parts));
  CharacterOptions options;
  options.rules = joint.rules;
  // Also set when the one text is from --rules: the row for example.org with 'maxlength: 9' has no
  // rules of a site, but --site was given.
  options.site = true;
  return {std::get<PasswordPolicy>(make_policy(options)), joint.min_length_by, joint.max_length_by};
}

TEST(CommandLine, SiteLooksUpTheRulesThatApplyAndFollowsThem) {
  // The rules that the embedded collection is expected to hold for apple.com. An update of the
  // collection may call for a change here.
  const std::string apple =
      "minlength: 8; maxlength: 63; required: lower; required: upper; required: digit; allowed: "
      "ascii-printable;";
  const struct {
    std::vector<const char*> arguments;
    // 0 means that no LENGTH was given; with --site that is a complete request for one password,
    // not a reason for the dialogue.
    std::int32_t length;
    std::int32_t count;
    std::string host;
    std::vector<std::string> rules_of;  // the domains whose rules apply
    SitePolicy expected;
  } cases[] = {
      {{"--site", "apple.com"},
       0,
       1,
       "apple.com",
       {"apple.com"},
       site_policy({{"apple.com", apple}})},
      {{"--site=https://WWW.Apple.COM/x", "16", "3"},
       16,
       3,
       "www.apple.com",
       {"apple.com"},
       site_policy({{"apple.com", apple}})},
      {{"--site=apple.com", "--site", "x.com"},
       0,
       1,
       "x.com",
       {"twitter.com"},
       site_policy({{"twitter.com", "minlength: 8;"}})},
      {{"--site", "example.org"}, 0, 1, "example.org", {}, {PasswordPolicy{}, "", ""}},
      {{"--site", "example.org", "-r", "maxlength: 9", "8"},
       8,
       1,
       "example.org",
       {},
       {site_policy({{"--rules", "maxlength: 9"}}).policy, "", "--rules"}},
      {{"--site", "x.com", "-r", "minlength: 12; allowed: lower"},
       0,
       1,
       "x.com",
       {"twitter.com"},
       site_policy(
           {{"twitter.com", "minlength: 8;"}, {"--rules", "minlength: 12; allowed: lower"}})},
      // A sites file replaces the embedded entry and adds its own.
      {{"--sites-file", fixture.c_str(), "--site", "apple.com"},
       0,
       1,
       "apple.com",
       {"apple.com"},
       site_policy({{"apple.com", "minlength: 20; required: digit;"}})},
      {{"--site", "www.shop.example.org", "--sites-file", fixture.c_str()},
       0,
       1,
       "www.shop.example.org",
       {"example.org"},
       site_policy({{"example.org", "allowed: digit; minlength: 6;"}})},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    const std::string name = testing::PrintToString(c.arguments);
    // The checks below mean nothing for a refused command, so the test stops here and shows the
    // problem.
    ASSERT_EQ(command.action, Action::passwords) << name << command.problem;
    EXPECT_EQ(command.length, c.length) << name;
    EXPECT_EQ(command.count, c.count) << name;
    // Must stop the test if it fails, since the lines below dereference the optional.
    ASSERT_TRUE(command.site) << name;
    EXPECT_EQ(command.site->host, c.host) << name;
    std::vector<std::string> rules_of;
    for (const AppliedRules& applied : command.site->rules) {
      rules_of.push_back(applied.domain);
    }
    // The order counts too, as the vectors are compared element by element.
    EXPECT_EQ(rules_of, c.rules_of) << name;
    EXPECT_EQ(command.policy, c.expected.policy) << name;
    EXPECT_EQ(command.min_length_by, c.expected.min_length_by) << name;
    EXPECT_EQ(command.max_length_by, c.expected.max_length_by) << name;
  }
}

// Holds the listing against the lookup: what --list-sites names, --site must know. The totals
// belong to the embedded collection and have to be updated together with it.
TEST(CommandLine, ListSitesListsEveryKnownDomain) {
  const Command plain = parse({"--list-sites"});
  EXPECT_EQ(plain.action, Action::list_sites);
  // The collection's 434 sites, and 21 hosts known only as sharing an
  // account with them, each marked with the sites whose rules it takes.
  EXPECT_EQ(plain.listing.size(), 434U + 21U);
  EXPECT_EQ(plain.listing.front(), "163.com");
  EXPECT_TRUE(std::ranges::is_sorted(plain.listing));
  for (const char* line :
       {"costco.ca\trules of costco.com", "signin.costco.com\trules of costco.com",
        "airfranceklm.com\trules of airfrance.com, klm.com"}) {
    // Exactly once: this fails for a missing line and also for a duplicate.
    EXPECT_EQ(std::ranges::count(plain.listing, line), 1) << line;
  }
  // Every name listed first is one --site knows rules for: completion
  // offers nothing that --site would not take.
  for (const std::string& line : plain.listing) {
    // A plain line has no tab. find() then gives npos and substr() takes the whole line, so both
    // kinds of line yield the host.
    const std::string host = line.substr(0, line.find('\t'));
    const Command site = parse({"--site", host.c_str(), "16"});
    ASSERT_TRUE(site.site.has_value()) << host << ": " << site.problem;
    std::string keys;
    for (const AppliedRules& applied : site.site->rules) {
      // Joins the domains as the listing does, for example 'airfrance.com, klm.com'.
      keys += (keys.empty() ? "" : ", ") + applied.domain;
    }
    // A host can be accepted without having rules, as example.org is, so acceptance alone would
    // not show that the name is known.
    EXPECT_FALSE(keys.empty()) << host;
    if (line.find('\t') != std::string::npos) {
      // A host that borrows its rules must name the same domains, in the same order, that --site
      // really applies to it.
      EXPECT_EQ(line, host + "\trules of " + keys);
    }
  }

  // With -v the rules themselves follow the name after a tab, and a restriction such as
  // exact-domain-match-only follows after a second one. The sites file is merged in before the
  // listing is made.
  const Command verbose = parse({"--sites-file", fixture.c_str(), "--list-sites", "-v"});
  EXPECT_EQ(verbose.listing.size(), 437U + 21U);  // apple.com is replaced, three are new
  for (const char* line :
       {"apple.com\tminlength: 20; required: digit;", "example.org\tallowed: digit; minlength: 6;",
        "shop.example.org\tmaxlength: 12;\texact-domain-match-only",
        "costco.com\tminlength: 8; maxlength: 16; required: lower; required: upper; required: "
        "digit; required: [-!#$%&'()*+/:;=?@[^_`{|}~]];"}) {
    // The line for apple.com has the fixture's rules, and one for costco.com shows that entries
    // the file does not mention keep theirs.
    EXPECT_EQ(std::ranges::count(verbose.listing, line), 1) << line;
  }
}

TEST(CommandLine, ListSyllablesListsTheTable) {
  const Command command = parse({"--list-syllables"});
  EXPECT_EQ(command.action, Action::list_syllables);
  // Stops here if the size is wrong, so that front() is not called on an empty listing.
  ASSERT_EQ(command.listing.size(), 472U);
  EXPECT_EQ(command.listing.front(), "ba");
  EXPECT_TRUE(std::ranges::is_sorted(command.listing));
  // --case goes with -p as with -w, and is remembered as given.
  EXPECT_TRUE(parse({"-p", "--case=title", "12"}).case_given);
  // Tells a case that was asked for from the default one, which the value alone could not do.
  EXPECT_FALSE(parse({"-p", "12"}).case_given);
}

// When several things are wrong, the first in this order is reported: the options themselves, then
// the sites file, then the host. So 'apple com' with a missing file gives the file's problem, and
// the blank in the name is reported only when no file stands in the way. A bad separator comes
// before either.
TEST(CommandLine, SiteProblemsComeInTheOrderOptionsFilesLookup) {
  // Must not exist among the fixtures. Like `fixture`, the string outlives the rows that point
  // into it.
  const std::string missing = PASSGEN_FIXTURES "/no-such-file.json";
  const std::string cannot_read = "cannot read '" + missing + "': No such file or directory";
  // The later rows have valid options and a known site whose rules clash with the rest. costco.com
  // allows at most 16 characters, so a minimum of 20 cannot be met; it also requires punctuation,
  // which letters and digits alone do not offer. For apple.com, excluding the ten digits empties a
  // class that the site requires.
  const struct {
    std::vector<const char*> arguments;
    std::string problem;
  } cases[] = {
      {{"--site"}, "option '--site' requires an argument"},
      {{"--site", "apple.com", "-w", "--separator=\t"},
       "invalid separator '\\t': printable ASCII without letters is expected"},
      {{"--sites-file", fixture.c_str(), "16"}, "--sites-file is for --site and --list-sites"},
      {{"--list-sites", "16"}, "--list-sites takes no operand and no --site"},
      {{"--list-sites", "--site", "apple.com"}, "--list-sites takes no operand and no --site"},
      {{"--site", "apple com", "--sites-file", missing.c_str()}, cannot_read},
      {{"--site", "apple com"}, "invalid site 'apple com': a blank is not allowed in a host name"},
      {{"--site", "\x1b[2Japple.com"},
       "invalid site '\\x1b[2Japple.com': a control character is not allowed in a host name"},
      {{"--site", "costco.com", "-r", "minlength: 20"},
       "--rules requires at least 20 characters and costco.com allows at most 16"},
      {{"--site", "costco.com", "-r", "allowed: lower, upper, digit"},
       "costco.com requires one of '!#$%&'()*+-/:;=?@[]^_`{|}~', which --rules does not allow"},
      {{"--site", "packageconciergeadmin.com", "-y"},
       "-y (--symbols) requires one of 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', which the site's rules do "
       "not allow"},
      {{"--site", "apple.com", "-x", "0123456789"},
       "no character is left of the required class '0123456789'"},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    EXPECT_EQ(command.action, Action::usage_error) << testing::PrintToString(c.arguments);
    EXPECT_EQ(command.problem, c.problem) << testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace passgen

namespace passgen {
namespace {

// Checks the options that hand a password on. --clip takes a value only after '=', so in '--clip
// 16' the 16 is LENGTH, while --wifi requires a value and takes the next word. The network's name
// is kept as typed, blank and semicolon included.
TEST(CommandLine, HandOffOptionsSetTheirFields) {
  const struct {
    std::vector<const char*> arguments;
    // Empty without --clip. '--clip=0' gives a value of 0, which has to stay distinct from not
    // asking for the clipboard at all.
    std::optional<std::uint32_t> clip;
    bool qr;
    bool show;
    std::optional<std::string> wifi;
    // 0 where the length is left to --bits or to the bounds of --wifi.
    std::int32_t length;
  } cases[] = {
      {{"--clip", "16"}, 45, false, false, {}, 16},
      {{"-c", "16"}, 45, false, false, {}, 16},
      {{"--clip=0", "16"}, 0, false, false, {}, 16},
      {{"--cl=30", "--bits=80"}, 30, false, false, {}, 0},
      {{"--qr", "--show", "16"}, {}, true, true, {}, 16},
      {{"--wifi=Home"}, {}, false, false, "Home", 0},
      {{"--wifi", "a b;c", "--qr", "-c"}, 45, true, false, "a b;c", 0},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    const std::string name = testing::PrintToString(c.arguments);
    EXPECT_EQ(command.action, Action::passwords) << name << command.problem;
    EXPECT_EQ(command.clip_seconds, c.clip) << name;
    EXPECT_EQ(command.qr, c.qr) << name;
    EXPECT_EQ(command.show, c.show) << name;
    EXPECT_EQ(command.wifi, c.wifi) << name;
    EXPECT_EQ(command.length, c.length) << name;
    // These options serve a single password, so COUNT is 1 in every row and has no column.
    EXPECT_EQ(command.count, 1) << name;
  }
}

// --wifi replaces the default characters with plain letters and digits, which leaves out the '!'
// of the usual alphabet. Other options then work from there: -B takes the look-alikes away and -y
// adds punctuation. An 'allowed' rule sets the characters itself, so digits and capitals are gone
// in the last row.
TEST(CommandLine, WifiAllowsEightToSixtyThreeLettersAndDigitsUnlessOptionsSayOtherwise) {
  const CharSet letters_and_digits = classes::upper | classes::lower | classes::digit;
  const struct {
    std::vector<const char*> arguments;
    CharSet allowed;
  } cases[] = {
      {{"--wifi=x"}, letters_and_digits},
      {{"--wifi=x", "-B"}, letters_and_digits - look_alikes},
      {{"--wifi=x", "-y"}, letters_and_digits | classes::punctuation},
      {{"--wifi=x", "--rules=allowed: lower, [-]"}, classes::lower | CharSet::of("-")},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    const std::string name = testing::PrintToString(c.arguments);
    EXPECT_EQ(command.policy.allowed, c.allowed) << name << command.problem;
    // The bounds are the same in all rows: choosing other characters must not loosen them.
    EXPECT_EQ(command.policy.min_length, 8U) << name;
    EXPECT_EQ(command.policy.max_length, 63U) << name;
    // The origin of the bound is what lets a later conflict name --wifi in its message.
    EXPECT_EQ(command.max_length_by, "--wifi") << name;
  }
  // Passphrases keep their separators, and must fit in 63 characters.
  const Command words = parse({"--wifi=x", "-w", "5"});
  EXPECT_TRUE(words.words_follow_policy);
  EXPECT_TRUE(words.policy.allowed.contains('-'));
  EXPECT_EQ(words.policy.max_length, 63U);
}

// In '--clip 30 16' the 30 is not a number of seconds but LENGTH, which makes 16 the COUNT and so
// too many passwords. '--clip' alone, or '--qr -w', would lead to the dialogue if the option were
// not there, and is refused because no length is known.
TEST(CommandLine, HandOffOptionsRefuseWhatTheyCannotServe) {
  // The name of digits is 33 bytes long, one over the limit of 32; the empty name is the other end
  // of the range. For --clip 0 is valid, so the range in its message starts there and not at 1, as
  // it does for LENGTH and COUNT.
  const struct {
    std::vector<const char*> arguments;
    std::string problem;
  } cases[] = {
      {{"--clip=x", "16"},
       "invalid number of seconds 'x': a whole number from 0 to 2147483647 is expected"},
      {{"--clip=-1", "16"},
       "invalid number of seconds '-1': a whole number from 0 to 2147483647 is expected"},
      // SECONDS only after '=': the rest are LENGTH and COUNT.
      {{"--clip", "30", "16"}, "--clip takes one password: COUNT must be 1, not 16"},
      {{"--qr", "16", "2"}, "--qr takes one password: COUNT must be 1, not 2"},
      {{"--clip"}, "--clip takes one password of a length given: LENGTH, --bits, --site or --wifi"},
      {{"--qr", "-w"},
       "--qr takes one password of a length given: LENGTH, --bits, --site or --wifi"},
      {{"--show", "16"}, "--show is for --qr: it writes the password under its code"},
      {{"--wifi="}, "invalid network name '': 1 to 32 bytes are expected"},
      {{"--wifi=123456789012345678901234567890123"},
       "invalid network name '123456789012345678901234567890123': 1 to 32 bytes are expected"},
  };
  for (const auto& c : cases) {
    const Command command = parse(c.arguments);
    const std::string name = testing::PrintToString(c.arguments);
    EXPECT_EQ(command.action, Action::usage_error) << name;
    // An exact comparison: the message must name the option that was given, --clip or --qr,
    // although the rule behind it is the same.
    EXPECT_EQ(command.problem, c.problem) << name;
  }
}

}  // namespace
}  // namespace passgen
