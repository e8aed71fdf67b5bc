// The real binary on a pseudo-terminal, as a person at a console sees it.

#include <gtest/gtest.h>

#ifdef _WIN32
TEST(PassgenOnATerminal, ShowsThePromptWhileWaitingAndAnswersWhatIsTyped) {
  GTEST_SKIP() << "needs a POSIX pseudo-terminal";
}
#else
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"

namespace passgen {
namespace {

class Terminal {
 public:
  Terminal() {
    // Made before the fork: the child only calls exec.
    const std::vector<std::string> command = testing::passgen_command();
    std::vector<char*> argv;
    for (const std::string& word : command) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    ::close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return pid_ > 0; }

  void type(const std::string& keys) const {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads the screen until it matches `pattern` or ten seconds pass; the
  // text seen is taken off the screen either way.
  bool shows(const std::string& pattern) {
    const std::regex wanted(pattern);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::regex_search(screen_, wanted)) {
      pollfd ready{master_, POLLIN, 0};
      if (std::chrono::steady_clock::now() > deadline || ::poll(&ready, 1, 100) < 0) {
        return false;
      }
      char chunk[4096];
      if (ready.revents != 0) {
        const ssize_t count = ::read(master_, chunk, sizeof chunk);
        if (count <= 0) {
          return std::regex_search(screen_, wanted);
        }
        screen_.append(chunk, static_cast<std::size_t>(count));
      }
    }
    screen_.clear();
    return true;
  }

  int exit_code() {
    int status = 0;
    ended_ = ::waitpid(pid_, &status, 0) == pid_;
    return ended_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string screen_;
};

TEST(PassgenOnATerminal, ShowsThePromptWhileWaitingAndAnswersWhatIsTyped) {
  Terminal terminal;
  ASSERT_TRUE(terminal.started());
  // Nothing is typed yet, so the prompt shows while passgen waits.
  ASSERT_TRUE(terminal.shows("Version 1\\.0\\.0\r\n[^]*Enter your password length: $"));

  terminal.type("12\n");
  EXPECT_TRUE(
      terminal.shows("^12\r\nYour Generated Password: [A-Za-z0-9!]{12}\r\n"
                     "Enter your password length: $"));

  terminal.type("0\n");
  EXPECT_TRUE(
      terminal.shows("^0\r\nInvalid number, choose a integer positive number\r\n"
                     "Enter your password length: $"));

  terminal.type("\x04");  // Ctrl-D: end of input
  EXPECT_TRUE(terminal.shows("^\r\n$"));
  EXPECT_EQ(terminal.exit_code(), 0);
}

}  // namespace
}  // namespace passgen
#endif
