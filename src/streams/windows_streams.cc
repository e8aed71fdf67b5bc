// The standard streams of a Windows console program, through the Win32 API
// rather than the C runtime, so that bytes pass unchanged and errors are
// seen as they happen.

#include <windows.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "passgen/base/failure.h"
#include "passgen/streams/standard_streams.h"

namespace passgen {

namespace {

// Windows' own text for an error code, without its trailing line end.
std::string describe(const char* what, DWORD error) {
  std::string text(what);
  char* message = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&message), 0, nullptr);
  std::string reason = length > 0 ? std::string(message, length) : "error " + std::to_string(error);
  LocalFree(message);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return text + ": " + reason;
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

constexpr char ctrl_z = '\x1A';

}  // namespace

std::size_t StandardInput::read(std::span<char> buffer) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD count = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
  // A pipe that another holder has put in PIPE_NOWAIT mode reports
  // ERROR_NO_DATA while it is empty. Windows has no poll() for pipes, so
  // the program sleeps between tries, longer the longer it has waited (up
  // to a twentieth of a second), which costs next to no processor time.
  DWORD pause_ms = 1;
  while (ReadFile(input, buffer.data(), wanted, &count, nullptr) == 0) {
    const DWORD error = GetLastError();
    // A pipe whose writer has gone reports that instead of an empty read.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
      return 0;
    }
    if (error != ERROR_NO_DATA) {
      throw Failure(describe("cannot read standard input", error));
    }
    Sleep(pause_ms);
    pause_ms = std::min<DWORD>(pause_ms * 2, 50);
  }
  // At a console, Ctrl-Z typed at the start of a line ends the input.
  if (count > 0 && buffer[0] == ctrl_z && is_console(input)) {
    return 0;
  }
  return count;
}

namespace {

// Writes all of `bytes` to `handle`. A pipe in non-blocking mode can accept
// nothing and still report success; then the program waits a moment and
// tries again, and gives up if nothing goes through for ten seconds, rather
// than spin for ever.
void write_all(HANDLE handle, std::span<const char> bytes, const char* what) {
  constexpr ULONGLONG idle_limit_ms = 10'000;
  std::optional<ULONGLONG> idle_since;
  while (!bytes.empty()) {
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    if (WriteFile(handle, bytes.data(), wanted, &count, nullptr) == 0) {
      throw Failure(describe(what, GetLastError()));
    }
    if (count == 0) {
      const ULONGLONG now = GetTickCount64();
      if (now - idle_since.value_or(now) >= idle_limit_ms) {
        throw Failure(std::string(what) + ": no byte was accepted for ten seconds");
      }
      idle_since = idle_since.value_or(now);
      Sleep(1);
      continue;
    }
    idle_since.reset();
    bytes = bytes.subspan(count);
  }
}

}  // namespace

void StandardOutput::write(std::span<const char> bytes) {
  write_all(GetStdHandle(STD_OUTPUT_HANDLE), bytes, "cannot write standard output");
}

void StandardError::write(std::span<const char> bytes) {
  write_all(GetStdHandle(STD_ERROR_HANDLE), bytes, "cannot write standard error");
}

OutputBuffer::Options standard_output_options() {
  // Windows text ends its lines with CR LF.
  const bool console = is_console(GetStdHandle(STD_OUTPUT_HANDLE));
  return {.flush_each_line = console, .line_end = "\r\n", .terminal = console};
}

void end_on_exhaustion() {
  std::set_terminate([] {
    constexpr std::string_view message = "passgen: out of memory\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()),
              &written, nullptr);
    ExitProcess(1);
  });
}

// Handles are not numbered, so a closed one cannot be taken over by a file
// opened later, as a descriptor can on Unix: nothing to guard.
void guard_standard_descriptors() {}

}  // namespace passgen
