// The real binary left waiting at its prompt: a core dump taken then, as a
// crash report or a snapshot of the machine would, must hold no piece of
// the passwords it printed, on any path that makes them.

#include <gtest/gtest.h>

#ifdef _WIN32
TEST(PassgenMemory, ACoreDumpWhileItWaitsHoldsNoPieceOfAPrintedPassword) {
  GTEST_SKIP() << "needs gcore, which Windows has not";
}
#else
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "child_process.h"

namespace passgen {
namespace {

using testing::Child;
using testing::Pipe;

// Any this many characters in a row of a printed password count as a piece.
constexpr std::size_t piece = 12;

// What passgen printed for `answers`, once it waits for more: read until
// the prompt that follows the last password (for a length, or under -w
// for a number of words).
std::string read_until_waiting(const Pipe& out, std::size_t passwords) {
  const std::string prompt = "Enter ";
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::array<char, 65536> chunk{};
  for (std::size_t prompts = 0; prompts <= passwords;) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "passgen did not answer: " << text.substr(0, 200);
      return text;
    }
    const long count = out.read(chunk);
    if (count <= 0) {
      ADD_FAILURE() << "passgen's output ended";
      return text;
    }
    const std::size_t before = text.size() >= prompt.size() ? text.size() - prompt.size() : 0;
    text.append(chunk.data(), static_cast<std::size_t>(count));
    for (std::size_t at = text.find(prompt, before); at != std::string::npos;
         at = text.find(prompt, at + 1)) {
      ++prompts;
    }
  }
  return text;
}

// The passwords of the dialogue's lines.
std::vector<std::string> passwords_in(const std::string& text) {
  const std::string label = "Your Generated Password: ";
  std::vector<std::string> passwords;
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at)) {
    at += label.size();
    passwords.push_back(text.substr(at, text.find('\n', at) - at));
  }
  return passwords;
}

// The places in `core` where a piece of some password lies.
std::size_t pieces_found(const std::string& core, const std::vector<std::string>& passwords) {
  std::unordered_set<std::string_view> pieces;
  for (const std::string& password : passwords) {
    for (std::size_t i = 0; i + piece <= password.size(); ++i) {
      pieces.insert(std::string_view(password).substr(i, piece));
    }
  }
  std::size_t found = 0;
  std::size_t printable_run = 0;  // how many printable bytes end here
  for (std::size_t i = 0; i < core.size(); ++i) {
    printable_run = core[i] > ' ' && core[i] < 127 ? printable_run + 1 : 0;
    if (printable_run >= piece &&
        pieces.contains(std::string_view(core).substr(i + 1 - piece, piece))) {
      ++found;
    }
  }
  return found;
}

TEST(PassgenMemory, ACoreDumpWhileItWaitsHoldsNoPieceOfAPrintedPassword) {
  if (testing::emulated()) {
    GTEST_SKIP() << "under qemu-user, a core dump would be the emulator's";
  }
#ifdef PASSGEN_SANITIZED
  GTEST_SKIP() << "the sanitizers' run-time keeps copies of its own";
#endif
  if (std::system("command -v gcore >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs gcore (Debian package gdb)";
  }
  std::string lengths;
  for (int round = 0; round < 3; ++round) {
    lengths += "40\n48\n64\n5000\n";
  }
  const struct {
    std::string path;
    std::vector<std::string> arguments;
    std::string answers;
  } cases[] = {
      {"the vector mapping", {}, lengths},
      {"a table of characters", {"-x", "!"}, lengths},
      {"requirements, retried", {"-y"}, "40\n48\n64\n1000\n40\n48\n64\n1000\n"},
      {"no repeat, drawn first",
       {"--rules", "required: [!]; max-consecutive: 1; allowed: ascii-printable"},
       "40\n48\n64\n1000\n40\n48\n64\n1000\n"},
      {"by index",
       {"--rules",
        "required: [a]; required: [b]; required: [c]; required: [d]; required: [e]; required: "
        "[f]; allowed: ascii-printable"},
       "12\n13\n14\n12\n13\n14\n"},
      {"words", {"-w"}, "6\n10\n40\n6\n10\n40\n"},
      {"words in both cases, separators drawn",
       {"-w", "--case=random", "--separator-set=0123456789", "--word-list=short"},
       "6\n10\n40\n6\n10\n40\n"},
      {"words under rules, retried",
       {"-w", "--case=random", "--separator-set=0123456789!", "-y"},
       "6\n10\n40\n6\n10\n40\n"},
      {"words under rules, by index",
       {"-w", "--rules", "required: [q]; required: [z]; required: [x]; allowed: lower, [-]"},
       "3\n4\n5\n3\n4\n5\n"},
  };
  const auto folder = std::filesystem::temp_directory_path() / "passgen-core-test";
  std::filesystem::create_directories(folder);
  for (const auto& c : cases) {
    Pipe in;
    Pipe out;
    Child child(testing::passgen_command(c.arguments), in.reader, out.writer, -1);
    in.close_reader();
    out.close_writer();
    // The answers, and the input left open: passgen waits for more.
    ASSERT_EQ(in.write(c.answers), static_cast<long>(c.answers.size()));
    const std::size_t answers =
        static_cast<std::size_t>(std::count(c.answers.begin(), c.answers.end(), '\n'));
    const std::vector<std::string> passwords = passwords_in(read_until_waiting(out, answers));
    ASSERT_EQ(passwords.size(), answers) << c.path;

    const auto core = folder / "core";
    const std::string command =
        "gcore -o '" + core.string() + "' " + std::to_string(child.id()) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.path << ": " << command;
    const auto file = core.string() + "." + std::to_string(child.id());
    std::ifstream stream(file, std::ios::binary);
    const std::string dump{std::istreambuf_iterator<char>(stream), {}};
    std::filesystem::remove(file);
    ASSERT_GT(dump.size(), 100000U) << c.path;
    EXPECT_EQ(pieces_found(dump, passwords), 0U)
        << c.path << ": the core dump holds pieces of printed passwords";
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace passgen
#endif
