/*
 * Runs the program in memory, with fakes in place of its input, output, random source, clipboard
 * and QR encoder, and checks what it writes, its status and how often it reads. The first tests
 * hand a ready Command to run_program; later ones go through run_command_line with arguments as a
 * user types them. The choice of byte source decides what a test can see: constant bytes give
 * known passwords, failing sources cut a run short, and a seeded generator gives varied but
 * repeatable ones. Passwords made for rules are then checked by testing::meets, which looks only
 * at the finished text.
 */
#include "passgen/program/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "fakes.h"
#include "passgen/console/dialogue.h"
#include "passgen/console/password_lines.h"
#include "passgen/numbers/strength.h"
#include "passgen/rules/password_policy.h"
#include "passgen/rules/password_rules.h"
#include "passgen/sites/site_data.h"
#include "passgen/sites/sites.h"
#include "policies.h"

namespace passgen {
namespace {

using testing::ChunkReader;
using testing::CyclicBytes;
using testing::FailingBytes;
using testing::StringSink;
using Action = Command::Action;

Command with(Action action, std::int32_t length = 0, std::int32_t count = 0) {
  Command command;
  command.action = action;
  command.length = length;
  command.count = count;
  return command;
}

struct Outcome {
  std::string out;
  std::string err;
  int status;
  // Calls to read, with the one that finds the end of input counted too; 0 shows that the program
  // never touched its input.
  std::size_t reads;
};

// Runs the program on input that arrives in `chunks`, one read each.
Outcome run(const Command& command, ByteSource& random, std::vector<std::string> chunks = {},
            bool failing_output = false) {
  StringSink out;
  // Only standard output is made to fail; `err` still works, so the message about the failure can
  // be checked.
  out.fail = failing_output;
  StringSink err;
  ChunkReader reader(std::move(chunks), out);
  const int status = run_program(command, {reader, out, err, {}}, random);
  return {out.text, err.text, status, reader.seen_at_read.size()};
}

std::string lines(std::span<const std::string_view> texts) {
  std::string text;
  for (const std::string_view line : texts) {
    text.append(line).append("\n");
  }
  return text;
}

// Every case is offered "8\n" as input, though none should read it: a stray read would show in the
// count. With every random byte 0 each character comes out as 'A', so whole outputs can be written
// down. A usage error gives status 2 and leaves standard output empty.
TEST(Program, EachFormWritesItsOwnStreamsAndStatus) {
  Command usage = with(Action::usage_error);
  usage.problem = "invalid length 'abc'";
  const struct {
    std::string name;
    Command command;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {"help", with(Action::help), lines(help_lines()), "", 0},
      {"version", with(Action::version), lines(version_lines()), "", 0},
      {"usage error", usage, "",
       "passgen: invalid length 'abc'\nTry 'passgen --help' for more information.\n", 2},
      {"one password", with(Action::passwords, 5, 1), "AAAAA\n", "", 0},
      {"three passwords", with(Action::passwords, 3, 3), "AAA\nAAA\nAAA\n", "", 0},
  };
  for (const auto& c : cases) {
    CyclicBytes random({0});
    const Outcome result = run(c.command, random, {"8\n"});
    EXPECT_EQ(result.out, c.out) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.reads, 0U) << c.name << ": only the dialogue reads its input";
  }
}

// Two answers take two reads, and a third finds the end. The prompt shown before that third read
// gets no answer, so a line end closes its line. Only the tail of the output is compared, from the
// second prompt on.
TEST(Program, TheDialogueReadsUntilTheInputEnds) {
  CyclicBytes random({0});
  const Outcome result = run(with(Action::dialogue), random, {"2\n", "3\n"});
  EXPECT_TRUE(result.out.ends_with(std::string(prompt) + std::string(password_label) + "AAA\n" +
                                   std::string(prompt) + "\n"))
      << result.out;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.reads, 3U);
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) {
    all += text;
  }
  return all;
}

TEST(Program, AFailureKeepsTheFinishedLinesAndDropsThePasswordItCut) {
  const std::string label(password_label);
  const std::string ten(10, 'A');
  const struct {
    std::string name;
    Command command;
    std::vector<std::string> chunks;
    int successes;  // draws before the source fails
    std::string out_ends_with;
  } cases[] = {
      // The second read drops the first draw's rest, so the second password
      // needs a draw of its own, and that one fails: neither its label nor
      // any character of it goes out.
      {"dialogue",
       with(Action::dialogue),
       {"10\n", "20\n"},
       1,
       label + ten + "\n" + std::string(prompt)},
      // Short passwords are made a batch of 409 at once: the first batch's
      // draw serves it whole, the second runs out, and none of it shows.
      {"one-shot", with(Action::passwords, 10, 500), {}, 1, ten + "\n"},
  };
  for (const auto& c : cases) {
    FailingBytes random(c.successes);
    const Outcome result = run(c.command, random, c.chunks);
    EXPECT_TRUE(result.out.ends_with(c.out_ends_with)) << c.name << ": " << result.out;
    // The tail alone would fit any number of lines; the full text pins it to the 409 of the first
    // batch, out of 500 asked for.
    if (c.name == "one-shot") {
      EXPECT_EQ(result.out, repeated(ten + "\n", 409));
    }
    EXPECT_EQ(result.err, "passgen: the random generator failed: test\n") << c.name;
    EXPECT_EQ(result.status, 1) << c.name;
  }
}

TEST(Program, APasswordCutAfterTheBufferWentOutHalfFullLeavesOnlyWholeLines) {
  // Lines of 40,001 bytes: the second does not fit beside the first in the
  // 64 KiB buffer, so the first goes out before the second is begun, and
  // wherever the random bytes run out, only whole lines are written.
  const std::string line = std::string(40000, 'A') + "\n";
  // From 120,000 to 695,000 in steps of 5,000, the bytes run out at 116 different points. The run
  // must fail at each of them, as status 1 shows.
  for (std::size_t budget = 120000; budget < 700000; budget += 5000) {
    testing::BudgetedBytes random(budget);
    const Outcome result = run(with(Action::passwords, 40000, 6), random);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.size() % line.size(), 0U) << budget << " bytes";
    // Here `line` serves as a set of characters, 'A' and the line end; with the size check above,
    // nothing else may appear.
    EXPECT_EQ(result.out.find_first_not_of(line), std::string::npos);
  }
}

// The exception to whole lines: 200,000 characters do not fit in the 64 KiB buffer, so a full
// buffer goes out while the password is still being made. When the next draw fails, those 65,536
// characters are already written and no line end is added, so the fragment does not pass for a
// finished password.
TEST(Program, APasswordLongerThanTheBufferIsCutWithoutALineEnd) {
  FailingBytes random(1);
  const Outcome result = run(with(Action::passwords, 200000, 1), random);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(OutputBuffer::capacity, 'A'));
}

TEST(Program, AFailedWriteIsReportedWithStatusOne) {
  for (const Command& command :
       {with(Action::passwords, 16, 1), with(Action::help), with(Action::dialogue)}) {
    CyclicBytes random({0});
    const Outcome result = run(command, random, {"16\n"}, true);
    EXPECT_EQ(result.err, "passgen: cannot write standard output: test\n");
    EXPECT_EQ(result.status, 1);
  }
}

// Hands out bytes of one accepted value and remembers where it put them,
// so that a test can look at that memory (the pool's) afterwards.
class WatchedBytes final : public ByteSource {
 public:
  // The value must not be 0, or a byte never wiped would look wiped. The span is kept, not a copy
  // of its bytes, so `draws` points into memory the caller owns and may be read only while that
  // memory lasts.
  void fill(std::span<std::uint8_t> out) override {
    std::fill(out.begin(), out.end(), std::uint8_t{5});
    draws.push_back(out);
  }
  bool all_wiped() const {
    return std::all_of(draws.begin(), draws.end(), [](std::span<std::uint8_t> draw) {
      return std::all_of(draw.begin(), draw.end(), [](std::uint8_t byte) { return byte == 0; });
    });
  }
  std::vector<std::span<std::uint8_t>> draws;
};

// Notes at every read whether every byte drawn so far has been wiped.
class WipeCheckingReader final : public ByteReader {
 public:
  WipeCheckingReader(std::vector<std::string> chunks, const WatchedBytes& random)
      : chunks_(std::move(chunks)), random_(random) {}
  std::size_t read(std::span<char> buffer) override {
    // Noted before anything else, and at the read that finds the end too, so n chunks give n + 1
    // entries when the program reads to the end.
    wiped_at_read.push_back(random_.all_wiped());
    if (next_ == chunks_.size()) {
      return 0;
    }
    const std::string& chunk = chunks_[next_++];
    return chunk.copy(buffer.data(), buffer.size());
  }
  std::vector<bool> wiped_at_read;

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
  const WatchedBytes& random_;
};

// The sizes come from about 6 bits a character: 16 characters need 96 bits, 12 bytes; 200 need
// 1,200 bits, 150 bytes; a single one needs 1 byte. In the last case two passwords need 24 bytes
// together, which 16 + 4 + 4 covers exactly. No byte is rejected along the way, as the source
// hands out an accepted value.
TEST(Program, NoRandomByteOutlivesAWaitForInput) {
  const struct {
    std::vector<std::string> chunks;
    std::vector<std::size_t> draws;
  } cases[] = {
      // Each request after a read gets a draw of its own, sized to it
      // (its bits in whole bytes, and four more)...
      {{"16\n", "16\n"}, {12 + 4, 12 + 4}},
      {{"16\n", "200\n", "1\n"}, {12 + 4, 150 + 4, 1 + 4}},
      // ...while one read's requests share the first draw, topped up in
      // small draws.
      {{"16\n16\n"}, {12 + 4, 4, 4}},
  };
  for (const auto& c : cases) {
    WatchedBytes random;
    StringSink out;
    StringSink err;
    WipeCheckingReader reader(c.chunks, random);
    EXPECT_EQ(run_program(with(Action::dialogue), {reader, out, err, {}}, random), 0);
    std::vector<std::size_t> sizes;
    for (const auto draw : random.draws) {
      // Only the size is read here, not the bytes: the run is over, and the memory drawn into need
      // not exist any more.
      sizes.push_back(draw.size());
    }
    EXPECT_EQ(sizes, c.draws);
    EXPECT_EQ(reader.wiped_at_read, std::vector<bool>(c.chunks.size() + 1, true))
        << "every byte drawn is wiped before each read";
  }
}

// Runs passgen with these arguments, on bytes from a fixed-seed generator.
Outcome run_arguments(std::vector<const char*> arguments) {
  // The first argument is the program's own name, as in argv, so callers list only what a user
  // would type after it.
  arguments.insert(arguments.begin(), "passgen");
  testing::SplitMix random;
  StringSink out;
  StringSink err;
  ChunkReader reader({}, out);
  const int status = run_command_line(arguments, {reader, out, err, {}}, random);
  return {out.text, err.text, status, reader.seen_at_read.size()};
}

// The facts a front end shows beside the passwords agree with the run:
// the length of what it writes, and the strength -v states.
TEST(Program, SettingFactsAgreeWithWhatTheRunMakes) {
  const struct {
    std::vector<const char*> arguments;
    std::uint32_t shortest;
    std::uint32_t longest;
    std::uint32_t length;  // of the passwords written (0: none, a dialogue)
  } cases[] = {
      {{"16"}, 1, longest_length, 16},
      // One of each of four classes: built whole, and capped.
      {{"-y", "--bits", "80"}, 4, longest_built_whole, 13},
      {{"--site", "apple.com"}, 8, 63, 20},
      {{"--site", "packageconciergeadmin.com"}, 4, 4, 4},
      {{"--rules", "minlength: 10; maxlength: 12; required: digit", "11"}, 10, 12, 11},
      {{"-p", "12"}, 2, longest_built_whole, 12},
      {{"-y"}, 4, longest_built_whole, 0},
      // Lengths the settings do not allow: the range, and no passwords.
      {{"--site", "apple.com", "64"}, 8, 63, 0},
  };
  for (const auto& c : cases) {
    std::vector<const char*> arguments = {"passgen"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const std::string name = ::testing::PrintToString(c.arguments);
    const std::optional<SettingFacts> facts = setting_facts(arguments);
    ASSERT_TRUE(facts) << name;
    EXPECT_EQ(facts->shortest, c.shortest) << name;
    EXPECT_EQ(facts->longest, c.longest) << name;
    EXPECT_EQ(facts->length, c.length) << name;
    // Without a length there is no single strength to state, so the bits must be 0 and there is no
    // run to compare with.
    if (c.length == 0) {
      EXPECT_EQ(facts->bits, 0) << name;
      continue;
    }
    std::vector<const char*> verbose(c.arguments.begin(), c.arguments.end());
    verbose.push_back("-v");
    const Outcome run = run_arguments(verbose);
    EXPECT_EQ(run.out.size(), c.length + 1) << name;
    // Other lines, such as a site's rules, may come first under -v. The text from the last ": " on
    // is the same whether the strength stands alone or after the note that a site caps the length.
    EXPECT_TRUE(run.err.ends_with(": " + format_bits(facts->bits) + "\n")) << name << run.err;
  }
  // Passphrases count words.
  const std::optional<SettingFacts> words =
      setting_facts(std::vector<const char*>{"passgen", "-w", "6"});
  ASSERT_TRUE(words);
  EXPECT_EQ(words->length, 6U);
  // Each word is one of 7,776 (log2 is about 12.92), so six give about 77.5 bits; the tolerance
  // only takes up rounding.
  EXPECT_NEAR(words->bits, 6 * std::log2(7776.0), 1e-9);
  // Wrong settings, and settings that make no passwords, have no facts.
  for (const std::vector<const char*>& wrong :
       std::vector<std::vector<const char*>>{{"passgen", "--rules", "bogus"},
                                             {"passgen", "--rules", "minlength: 10; maxlength: 5"},
                                             {"passgen", "--help"},
                                             {"passgen", "-y", "0"}}) {
    EXPECT_FALSE(setting_facts(wrong)) << ::testing::PrintToString(wrong);
  }
}

// A single password, and an answer at the prompt after a read, draws on
// average no more than its bits in whole bytes and 8 bytes besides: the
// pool draws to the need, and the makers ask it for no more than one
// password's worth.
TEST(Program, APasswordDrawsAboutItsBitsInWholeBytes) {
  const std::vector<std::vector<const char*>> settings = {
      {"16"},
      {"-y", "16"},
      {"-B", "20"},
      {"-p", "16"},
      {"-p", "-y", "16"},
      {"-w", "6"},
      {"-w", "6", "-y", "--case=random", "--separator-set=0123456789"},
      {"--site", "apple.com"},
      {"--site", "costco.ca"},
      {"--rules", "max-consecutive: 1", "16"},
      {"--rules", "required: [a]; required: [b]; required: [c]", "8"},
  };
  // Rejected bytes make single runs differ, so the limit is held against the mean of many. The
  // seeds 0 to 999 make the total the same on every run of the test.
  constexpr int runs = 1000;
  for (const auto& setting : settings) {
    std::vector<const char*> arguments = {"passgen", "-v"};
    arguments.insert(arguments.end(), setting.begin(), setting.end());
    const Outcome stated = run_arguments({arguments.begin() + 1, arguments.end()});
    // The strength follows the last ": " of standard error, whatever lines come before it.
    // std::stod then reads the number and stops at the blank: "71.7 bits" gives 71.7, or 8.96
    // bytes, rounded up to 9, so such a password may draw 17 bytes on average.
    const std::string bits_text = stated.err.substr(stated.err.rfind(": ") + 2);
    const double least_bytes = std::ceil(std::stod(bits_text) / 8);
    // The same setting asked at the prompt: LENGTH becomes the answer.
    std::vector<const char*> asked(arguments.begin(), arguments.end());
    std::string answer;
    // Only a last argument that starts with a digit is a length, or a number of words, that can
    // move to the prompt; settings that end in an option or a site name are measured as one-shot
    // runs only. The cast matters because std::isdigit is undefined for negative char values.
    if (std::isdigit(static_cast<unsigned char>(asked.back()[0])) != 0) {
      answer = std::string(asked.back()) + "\n";
      asked.pop_back();
    }
    std::uint64_t one_shot = 0;
    std::uint64_t at_prompt = 0;
    for (int i = 0; i < runs; ++i) {
      testing::SplitMix random(static_cast<std::uint64_t>(i));
      StringSink out;
      StringSink err;
      ChunkReader none({}, out);
      EXPECT_EQ(run_command_line(arguments, {none, out, err, {}}, random), 0);
      one_shot += random.drawn;
      if (!answer.empty()) {
        testing::SplitMix prompted(static_cast<std::uint64_t>(i));
        ChunkReader reader({answer}, out);
        EXPECT_EQ(run_command_line(asked, {reader, out, err, {}}, prompted), 0);
        at_prompt += prompted.drawn;
      }
    }
    const std::string name = ::testing::PrintToString(setting);
    // Cast first, or the division would be between integers and drop the fraction that could
    // exceed the limit.
    EXPECT_LE(static_cast<double>(one_shot) / runs, least_bytes + 8) << name;
    if (!answer.empty()) {
      EXPECT_LE(static_cast<double>(at_prompt) / runs, least_bytes + 8) << name << " at the prompt";
    }
  }
}

// With 94 characters each is worth at most 6.55 bits: 19 give 124.5, too few, and 20 give 131.1,
// which the three requirements lower to the 130.9 stated. With punctuation excluded 62 remain, at
// 5.95 bits: 21 give 125.0, so it takes 22. Where a maximum length comes first, the password has
// that length and the message states the strength it reaches.
TEST(Program, ASiteAloneGetsOnePasswordOf128BitsOrTheStrongestItAllows) {
  const struct {
    std::vector<const char*> arguments;
    std::size_t length;
    std::string err;
  } cases[] = {
      // 94 characters (the blank left out), three requirements: 19
      // characters fall short of 128 bits.
      {{"--site", "apple.com"}, 20, ""},
      {{"--site", "apple.com", "-v"},
       20,
       "passgen: rules of apple.com: minlength: 8; maxlength: 63; required: lower; required: "
       "upper; required: digit; allowed: ascii-printable;\npassgen: the blank is left out, as it "
       "would not show at either end of a password; name it in [...] of --rules or in "
       "--symbols=SET to have it\npassgen: 130.9 bits\n"},
      // Fewer characters to draw from: a longer password.
      {{"--site", "apple.com", "-x", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ "}, 22, ""},
      {{"--site", "packageconciergeadmin.com"},
       4,
       "passgen: packageconciergeadmin.com allows at most 4 characters: 13.3 bits\n"},
      // With -v that line stands in for the strength line.
      {{"--site", "www.costco.ca", "-v"},
       16,
       "passgen: rules of costco.com (for signin.costco.com, shared account with costco.ca): "
       "minlength: 8; maxlength: 16; required: lower; required: upper; required: digit; "
       "required: [-!#$%&'()*+/:;=?@[^_`{|}~]];\n"
       "passgen: costco.com allows at most 16 characters: 103.1 bits\n"},
      {{"--site", "example.org"}, 22, "passgen: no rules known for example.org\n"},
      {{"--site", "apple"}, 22, "passgen: no rules known for apple; did you mean apple.com?\n"},
      {{"--site", "ba.com"},
       22,
       "passgen: no rules known for ba.com; did you mean ea.com, ae.com or box.com?\n"},
      {{"--site", "Example.ORG.", "-v", "-y"},
       20,
       "passgen: no rules known for example.org\npassgen: 130.9 bits\n"},
      {{"--site", "example.org", "--rules", "maxlength: 12"},
       12,
       "passgen: no rules known for example.org\n"
       "passgen: the rules allow at most 12 characters: 78.7 bits\n"},
      // A length or --bits as usual, within what the site allows.
      {{"--site", "apple.com", "12"}, 12, ""},
      {{"--site", "apple.com", "--bits", "64"}, 10, ""},
  };
  for (const auto& c : cases) {
    const Outcome result = run_arguments(c.arguments);
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.status, 0) << name << result.err;
    EXPECT_EQ(result.out.size(), c.length + 1) << name << result.out;
    EXPECT_EQ(result.err, c.err) << name;
  }
}

// The stricter bound holds at each end and is named by its source: the user's minlength 12 beats
// the site's 8, while the site's maxlength 16 stands. For apple.com, 63 characters at no more than
// 6.55 bits come to about 413, so 420 is out of reach.
TEST(Program, ALengthASiteDoesNotAllowNamesTheRangeAndTheSitesThatSetIt) {
  const struct {
    std::vector<const char*> arguments;
    std::string err;
  } cases[] = {
      {{"--site", "apple.com", "7"},
       "passgen: invalid length '7': the settings allow 8 (apple.com's minlength) to 63 "
       "(apple.com's maxlength) characters\n"},
      {{"--site", "costco.ca", "-r", "minlength: 12", "20"},
       "passgen: invalid length '20': the settings allow 12 (the rules' minlength) to 16 "
       "(costco.com's maxlength) characters\n"},
      {{"--site", "apple.com", "--bits", "420"},
       "passgen: no length up to 63 (apple.com's maxlength) reaches 420 bits\n"},
  };
  for (const auto& c : cases) {
    const Outcome result = run_arguments(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err + std::string(try_help) + "\n");
  }
}

// One allowed character carries no choice, so [a] gives 0 bits at any length and even 1 bit is
// refused; [ab] at length 1 gives 1 bit, short of 2. Four requirements that share no character
// need four characters, which maxlength 3 rules out.
TEST(Program, LimitsAreNamedForWhatTheyAre) {
  const struct {
    std::vector<const char*> arguments;
    std::string err;
  } cases[] = {
      {{"--rules", "allowed: [a]; maxlength: 3", "--bits", "1"},
       "passgen: no length up to 3 (the rules' maxlength) reaches 1 bit\n"},
      {{"--rules", "allowed: [ab]; maxlength: 1", "--bits", "2"},
       "passgen: no length up to 1 (the rules' maxlength) reaches 2 bits\n"},
      // Longer passwords would do, but passgen builds none that long.
      {{"--rules", "minlength: 2000; required: digit; allowed: lower"},
       "passgen: no password of up to 1024 characters meets these settings, and passgen makes "
       "none longer where a password must hold certain characters or limit repeats\n"},
      {{"--rules", "maxlength: 3; required: [a]; required: [b]; required: [c]; required: [d]"},
       "passgen: no password meets these settings at any length up to 3 (the rules' "
       "maxlength)\n"},
  };
  for (const auto& c : cases) {
    const Outcome result = run_arguments(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err + std::string(try_help) + "\n");
  }
}

// The rules a password must meet, each site's on its own.
std::vector<PasswordPolicy> each_sites_policy(const std::vector<AppliedRules>& applied) {
  // Each text is parsed from nothing, not added to the one before as parse_rules could do, so a
  // password is held to each site's rules separately. The result keeps the order of `applied`:
  // policies[i] belongs to applied[i], which the failure message relies on.
  std::vector<PasswordPolicy> policies;
  for (const AppliedRules& rules : applied) {
    CharacterOptions options;
    options.rules = std::get<PasswordRules>(parse_rules(rules.rules));
    policies.push_back(std::get<PasswordPolicy>(make_policy(options)));
  }
  return policies;
}

TEST(Program, EveryPassphraseMeetsTheRulesItWasMadeFor) {
  const char* const rules[] = {
      "minlength: 20; maxlength: 30; required: upper; required: digit; allowed: lower, [-]",
      "maxlength: 24; required: upper, digit; required: [-]; allowed: lower; max-consecutive: 2",
      "required: lower; required: upper; required: digit; required: special; max-consecutive: 1",
      "minlength: 16; maxlength: 16; allowed: lower, upper, digit",
      "required: [aeiou]; required: [xyzq]; allowed: lower, digit",
  };
  for (const char* text : rules) {
    const Outcome result = run_arguments(
        {"-w", "--rules", text, "--case=random", "--separator-set=0123456789-", "3", "200"});
    ASSERT_EQ(result.status, 0) << text << result.err;
    // The rule text is parsed again here, and meets looks at the finished characters, so the check
    // does not lean on how the passphrase was put together.
    const PasswordPolicy policy = std::get<PasswordPolicy>(make_policy(
        testing::options(std::get<PasswordRules>(parse_rules(text))), classes::printable));
    std::size_t checked = 0;
    std::size_t start = 0;
    // Each round takes the text up to the next line end; `end` is set in the condition, and
    // `start` then steps over the line end. Text after the last one would not be checked.
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string_view passphrase = std::string_view(result.out).substr(start, end - start);
      EXPECT_TRUE(testing::meets(policy, passphrase)) << text << ": " << passphrase;
      ++checked;
    }
    // Without this an empty output would pass, as the loop would never run.
    EXPECT_EQ(checked, 200U) << text;
  }
}

TEST(Program, EveryPronounceablePasswordMeetsTheRulesItWasMadeFor) {
  // A character for each requirement no syllable meets, and every rule
  // for the whole password.
  const struct {
    std::vector<const char*> arguments;
    const char* rules;  // as --rules, for the check
    // Characters that are not letters. A requirement for upper adds none, since a letter can meet
    // it; digit and [012345!] add one each, although '0' alone would meet both.
    std::size_t inserted;
  } cases[] = {
      {{"-p", "-y", "16", "200"}, nullptr, 2},
      {{"-p", "--rules", "required: digit; required: [012345!]; allowed: lower", "12", "200"},
       "required: digit; required: [012345!]; allowed: lower",
       2},
      {{"-p", "--rules", "required: upper; required: digit; allowed: lower; max-consecutive: 1",
        "20", "200"},
       "required: upper; required: digit; allowed: lower; max-consecutive: 1",
       1},
      {{"-p", "-B", "--case=title", "10", "200"}, nullptr, 0},
  };
  for (const auto& c : cases) {
    const Outcome result = run_arguments(c.arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const PasswordPolicy policy = std::get<PasswordPolicy>(make_policy(
        c.rules == nullptr ? testing::options(std::nullopt, classes::punctuation)
                           : testing::options(std::get<PasswordRules>(parse_rules(c.rules)))));
    std::size_t checked = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string_view password = std::string_view(result.out).substr(start, end - start);
      // The -B row is skipped here: without --rules the policy is built with punctuation as its
      // symbols, which that row does not ask for. The count of non-letters below still covers it.
      if (c.rules != nullptr || c.inserted > 0) {
        EXPECT_TRUE(testing::meets(policy, password)) << password;
      }
      const auto letters = CharSet(classes::upper | classes::lower);
      EXPECT_EQ(static_cast<std::size_t>(
                    std::ranges::count_if(password, [&](char x) { return !letters.contains(x); })),
                c.inserted)
          << password;
      ++checked;
    }
    EXPECT_EQ(checked, 200U);
  }
}

TEST(Program, EveryKnownSitesPasswordsMeetItsRulesAndThoseOfItsSharedAccounts) {
  SiteTable sites;
  std::vector<std::string> hosts;
  for (std::size_t i = 0; i < embedded_site_count(); ++i) {
    hosts.emplace_back(embedded_site(i).domain);
  }
  for (std::size_t i = 0; i < embedded_member_count(); ++i) {
    hosts.emplace_back(embedded_member(i).domain);
  }
  std::size_t checked = 0;
  for (const std::string& host : hosts) {
    const std::vector<AppliedRules> applied = sites.rules_for(host);
    if (applied.empty()) {
      continue;  // a member of a group that no key serves
    }
    const std::vector<PasswordPolicy> policies = each_sites_policy(applied);
    // Twenty at 128 bits, or, where the site caps the length below that, at
    // the longest it allows, which --site alone gives.
    std::string passwords = run_arguments({"--site", host.c_str(), "--bits", "128", "20"}).out;
    // Nothing on standard output means that no allowed length reaches 128 bits, as with
    // costco.com, whose 16 characters give 103.1.
    if (passwords.empty()) {
      const Outcome longest = run_arguments({"--site", host.c_str()});
      // Must hold before the length is worked out: on empty output size() - 1 would wrap round to
      // a huge number.
      ASSERT_EQ(longest.status, 0) << host << longest.err;
      const std::string length = std::to_string(longest.out.size() - 1);
      passwords = run_arguments({"--site", host.c_str(), length.c_str(), "20"}).out;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = passwords.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string_view password = std::string_view(passwords).substr(start, end - start);
      for (std::size_t i = 0; i < policies.size(); ++i) {
        EXPECT_TRUE(testing::meets(policies[i], password))
            << host << ": " << password << " breaks the rules of " << applied[i].domain;
      }
      ++checked;
    }
  }
  // 20 times 434 is 8,680, so more than 434 hosts' worth of passwords must have been checked; a
  // run that skipped most hosts would not pass unnoticed.
  EXPECT_GT(checked, 20 * 434U);
}

}  // namespace
}  // namespace passgen

namespace passgen {
namespace {

// Records what --clip hands it, or fails as a desktop without one would.
class FakeClipboard final : public Clipboard {
 public:
  Copied copy(std::span<const char> text, std::uint32_t seconds) override {
    if (fail) {
      throw Failure("no clipboard: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    copied.assign(text.begin(), text.end());
    kept_for = seconds;
    // The way the copy went, which is reported only with -v, and a warning, which is reported
    // whenever it is not empty.
    return {"through the fake", warning};
  }
  void keep() override { kept = true; }
  bool fail = false;
  std::string warning;
  std::string copied;
  std::uint32_t kept_for = 0;
  // Set by keep alone. Tests need it beside `kept_for`, whose 0 may mean either that no copy was
  // made or that the copy is never cleared.
  bool kept = false;
};

// Records the bytes it is given and answers with a 1x1 code.
class FakeQrEncoder final : public QrEncoder {
 public:
  QrCode encode(std::span<const char> bytes) override {
    encoded.assign(bytes.begin(), bytes.end());
    // A single dark module, whatever the bytes: tests compare the drawing with drawn_dot and the
    // bytes with `encoded`.
    return {1, {true}};
  }
  std::string encoded;
};

// Holds the fakes as well as the outcome, so a test can set them up before the run and look at
// them after it.
struct HandOff {
  Outcome outcome;
  FakeClipboard clipboard;
  FakeQrEncoder encoder;
};

void run_handing_on(std::vector<const char*> arguments, HandOff& result, bool with_clipboard = true,
                    bool output_fails = false) {
  arguments.insert(arguments.begin(), "passgen");
  testing::SplitMix random;
  StringSink out;
  out.fail = output_fails;
  StringSink err;
  ChunkReader reader({}, out);
  const int status = run_command_line(
      arguments,
      {reader, out, err, {}, with_clipboard ? &result.clipboard : nullptr, &result.encoder},
      random);
  result.outcome = {out.text, err.text, status, reader.seen_at_read.size()};
}

// The plain drawing of the fake's 1x1 dark code: 9 modules a side.
std::string drawn_dot() {
  // Two rows of modules share a line of text, so 9 rows take 5 lines. The dot is at row 5 and
  // column 5, behind a margin of 4: row 5 is the upper half of the third line, hence the upper
  // half block U+2580 after 4 blanks.
  const std::string blank(9, ' ');
  return blank + "\n" + blank + "\n    \u2580    \n" + blank + "\n" + blank + "\n";
}

TEST(Program, ClipHandsTheOnePasswordToTheClipboardAndWritesNothingOfIt) {
  const struct {
    std::vector<const char*> arguments;
    std::size_t length;  // 0: a passphrase of 4 words
    std::uint32_t seconds;
    std::string err;
  } cases[] = {
      {{"--clip", "16"}, 16, 45, "passgen: copied to the clipboard; cleared in 45 s\n"},
      {{"-c", "-v", "12"},
       12,
       45,
       "passgen: 71.7 bits\npassgen: copied to the clipboard; cleared in 45 s\n"
       "passgen: through the fake\n"},
      {{"--clip=0", "-w", "4"}, 0, 0, "passgen: copied to the clipboard; never cleared\n"},
      {{"--clip=10", "--bits=64"}, 11, 10, "passgen: copied to the clipboard; cleared in 10 s\n"},
      {{"--clip=5", "--wifi=Home"}, 22, 5, "passgen: copied to the clipboard; cleared in 5 s\n"},
      // 37 letters of syllables reach 128 bits.
      {{"--clip=5", "--wifi=Home", "-p"},
       37,
       5,
       "passgen: copied to the clipboard; cleared in 5 s\n"},
  };
  for (const auto& c : cases) {
    HandOff result;
    run_handing_on(c.arguments, result);
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.outcome.status, 0) << name << result.outcome.err;
    EXPECT_EQ(result.outcome.out, "") << name;
    EXPECT_EQ(result.outcome.err, c.err) << name;
    EXPECT_EQ(result.clipboard.kept_for, c.seconds) << name;
    EXPECT_TRUE(result.clipboard.kept) << name;
    const std::string& copied = result.clipboard.copied;
    if (c.length == 0) {
      // The length of a passphrase depends on the words drawn, so its separators are counted: four
      // words have three between them.
      EXPECT_EQ(std::ranges::count(copied, '-'), 3) << copied;
    } else {
      EXPECT_EQ(copied.size(), c.length) << name;
    }
    // A line end is not printable, so this also shows that none is copied along with the password.
    EXPECT_TRUE(std::ranges::all_of(copied, [](char x) { return CharSet::printable(x); }))
        << copied;
  }
}

// The code and the clipboard get different texts with --wifi: the code the whole WIFI: text, in
// which the ';' of the name is escaped because ';' ends a field, the clipboard the bare password.
// Without --wifi the code holds the password itself. Standard output carries the drawing alone
// unless --show adds the password after it.
TEST(Program, QrDrawsThePasswordOrTheWifiTextAndClipCopiesThePassword) {
  HandOff shown;
  run_handing_on({"--qr", "--show", "--wifi=My;Net", "--clip"}, shown);
  ASSERT_EQ(shown.outcome.status, 0) << shown.outcome.err;
  const std::string& copied = shown.clipboard.copied;
  EXPECT_EQ(copied.size(), 22U);
  EXPECT_EQ(shown.encoder.encoded, "WIFI:T:WPA;S:My\\;Net;P:" + copied + ";;");
  EXPECT_EQ(shown.outcome.out, drawn_dot() + copied + "\n");

  HandOff code;
  run_handing_on({"--qr", "-y", "20"}, code);
  ASSERT_EQ(code.outcome.status, 0) << code.outcome.err;
  EXPECT_EQ(code.outcome.out, drawn_dot());
  EXPECT_EQ(code.encoder.encoded.size(), 20U);
  EXPECT_EQ(code.outcome.err, "");
}

TEST(Program, TheClipboardKeepsTheCopyOnlyOnceAllIsWritten) {
  // The code goes out after the copy: when it cannot, the copy is not
  // kept, and the holder empties the clipboard again.
  HandOff lost;
  run_handing_on({"--qr", "--clip=30", "16"}, lost, true, true);
  EXPECT_EQ(lost.outcome.status, 1);
  EXPECT_EQ(lost.clipboard.copied.size(), 16U);
  EXPECT_FALSE(lost.clipboard.kept);

  // What the way to the clipboard leaves for the user to know is said
  // before the copy is reported, with or without -v.
  HandOff warned;
  warned.clipboard.warning = "wl-copy keeps the password in a file";
  run_handing_on({"--clip=30", "16"}, warned);
  EXPECT_EQ(warned.outcome.status, 0);
  EXPECT_EQ(warned.outcome.err,
            "passgen: wl-copy keeps the password in a file\n"
            "passgen: copied to the clipboard; cleared in 30 s\n");
  EXPECT_TRUE(warned.clipboard.kept);
}

// Settings that cannot work are refused with status 2 and the hint to try --help; a clipboard that
// is missing or fails gives status 1. Two of the lengths sit just outside their limits, 4097 over
// 4096 and 7 under 8, so a limit off by one would show.
TEST(Program, WhatCannotBeHandedOnFailsBeforeAnythingIsWritten) {
  const struct {
    std::vector<const char*> arguments;
    bool clipboard;
    int status;
    std::string err;
  } cases[] = {
      {{"--clip", "16"}, false, 1, "passgen: no clipboard: this build of passgen has none\n"},
      {{"--clip", "4097"},
       true,
       2,
       "passgen: --clip takes a password of at most 4096 characters; these settings make up to "
       "4097\n" +
           std::string(try_help) + "\n"},
      {{"--qr", "2400"},
       true,
       2,
       "passgen: a QR code holds at most 2331 bytes (at error correction level M); this one would "
       "need 2400\n" +
           std::string(try_help) + "\n"},
      {{"--wifi=x", "7"},
       true,
       2,
       "passgen: invalid length '7': the settings allow 8 (--wifi's minlength) to 63 (--wifi's "
       "maxlength) characters\n" +
           std::string(try_help) + "\n"},
  };
  for (const auto& c : cases) {
    HandOff result;
    run_handing_on(c.arguments, result, c.clipboard);
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.outcome.status, c.status) << name;
    EXPECT_EQ(result.outcome.err, c.err) << name;
    EXPECT_EQ(result.outcome.out, "") << name;
    EXPECT_EQ(result.clipboard.copied, "") << name;
  }
  HandOff failing;
  // The clipboard is there but fails at the copy, which comes before the code is written, so the
  // failure leaves standard output empty.
  failing.clipboard.fail = true;
  run_handing_on({"--clip", "--qr", "16"}, failing);
  EXPECT_EQ(failing.outcome.status, 1);
  EXPECT_EQ(failing.outcome.err,
            "passgen: no clipboard: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
  EXPECT_EQ(failing.outcome.out, "");  // not even the code
}

}  // namespace
}  // namespace passgen
