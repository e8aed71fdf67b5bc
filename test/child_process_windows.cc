/*
 * Gives the tests temporary files, pipes and child processes on Windows, as C runtime descriptors
 * over Win32 handles. The descriptors are opened as not inheritable, so a child's streams are
 * inheritable duplicates, made just before the start and closed here straight after it. A Child
 * keeps the process handle for its whole life, which lets the exit code, memory and times be asked
 * for after the process has ended. run_command() runs a program on three temporary files and reads
 * two of them back.
 */
#include <windows.h>
// windows.h first: psapi.h relies on its types.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <psapi.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "child_process.h"

namespace passgen::testing {

namespace {

HANDLE as_handle(std::intptr_t process) { return reinterpret_cast<HANDLE>(process); }

// An inheritable duplicate of a descriptor's handle, for a child to take
// as a standard stream; null for -1, which the child sees as closed.
HANDLE inheritable(int descriptor) {
  if (descriptor < 0) {
    return nullptr;
  }
  HANDLE duplicate = nullptr;
  const auto original = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  // TRUE makes the duplicate inheritable. The access argument of 0 is ignored because
  // DUPLICATE_SAME_ACCESS is given.
  if (DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &duplicate, 0, TRUE,
                      DUPLICATE_SAME_ACCESS) == 0) {
    throw std::runtime_error("cannot duplicate a handle");
  }
  return duplicate;
}

}  // namespace

TempFile::TempFile(const std::string& content) {
  std::array<char, MAX_PATH + 1> folder{};
  std::array<char, MAX_PATH + 1> path{};
  // With 0 as its number, GetTempFileNameA() picks an unused name and creates the file, so the
  // _open() below needs no _O_CREAT.
  if (GetTempPathA(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
      GetTempFileNameA(folder.data(), "pg", 0, path.data()) == 0) {
    throw std::runtime_error("cannot name a temporary file");
  }
  path_ = path.data();
  // Binary mode keeps the runtime from translating line ends, so a test sees the "\r\n" that a
  // program really wrote.
  descriptor_ =
      _open(path_.c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT | _O_TRUNC, _S_IREAD | _S_IWRITE);
  if (descriptor_ < 0 ||
      _write(descriptor_, content.data(), static_cast<unsigned>(content.size())) !=
          static_cast<int>(content.size())) {
    throw std::runtime_error("cannot fill a temporary file");
  }
  rewind();
}

TempFile::~TempFile() {
  // The file has to be closed first: Windows refuses to remove it while this descriptor holds it
  // open.
  _close(descriptor_);
  std::remove(path_.c_str());
}

void TempFile::rewind() const { _lseek(descriptor_, 0, SEEK_SET); }

std::string TempFile::content() const {
  // The child wrote through a duplicate of this handle and so moved the shared position to the end
  // of its output. Unlike the POSIX version, reading here moves that position too.
  rewind();
  std::string text;
  std::array<char, 65536> chunk{};
  for (;;) {
    const int count = _read(descriptor_, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (count <= 0) {
      return text;
    }
    text.append(chunk.data(), static_cast<std::size_t>(count));
  }
}

Pipe::Pipe() {
  std::array<int, 2> ends{};
  if (_pipe(ends.data(), 65536, _O_BINARY | _O_NOINHERIT) != 0) {
    throw std::runtime_error("cannot create a pipe");
  }
  reader = ends[0];
  writer = ends[1];
}

long Pipe::write(std::string_view text) const {
  return _write(writer, text.data(), static_cast<unsigned>(text.size()));
}

void make_nonblocking(int descriptor) {
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  SetNamedPipeHandleState(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), &mode, nullptr,
                          nullptr);
}

long Pipe::read(std::span<char> buffer) const {
  return _read(reader, buffer.data(), static_cast<unsigned>(buffer.size()));
}

void close_descriptor(int descriptor) {
  if (descriptor >= 0) {
    _close(descriptor);
  }
}

Child::Child(const std::vector<std::string>& command, int in, int out, int err,
             bool /*ignore_sigpipe*/) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // Without this flag the three handles set below are ignored.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(in);
  startup.hStdOutput = inheritable(out);
  startup.hStdError = inheritable(err);
  // Each argument in double quotes: enough for the plain words tests use.
  std::string command_line;
  for (const std::string& argument : command) {
    // {"passgen", "16"} becomes "passgen" "16", with the quotes part of the text and one blank
    // between the words.
    command_line += (command_line.empty() ? "\"" : " \"") + argument + "\"";
  }
  PROCESS_INFORMATION process{};
  // Under wine a start now and then fails for no reason of the test's
  // (once in one CI run of many); a few more tries, a moment apart, tell
  // that from a program that cannot start.
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 5 && started == 0; ++attempt) {
    if (attempt > 0) {
      Sleep(100);
    }
    started = CreateProcessA(command[0].c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, nullptr, &startup, &process);
    // The error code is read at once, before Sleep() or CloseHandle() can replace it.
    error = started == 0 ? GetLastError() : 0;
  }
  // The child has its own copies by now. A pipe's write end left open here would keep the reader
  // from ever seeing the end, so these are closed whether or not the start succeeded.
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle != nullptr) {
      CloseHandle(handle);
    }
  }
  if (started == 0) {
    throw std::runtime_error("cannot start " + command[0] + " (error " + std::to_string(error) +
                             ")");
  }
  CloseHandle(process.hThread);
  process_ = reinterpret_cast<std::intptr_t>(process.hProcess);
}

Child::~Child() {
  // TerminateProcess() returns before the process is gone. Waiting makes sure its file handles are
  // released before the TempFile objects, destroyed later in run_command(), remove their files.
  if (!status_) {
    TerminateProcess(as_handle(process_), 1);
    WaitForSingleObject(as_handle(process_), INFINITE);
  }
  CloseHandle(as_handle(process_));
}

std::optional<int> Child::wait_for(std::chrono::milliseconds timeout) {
  // Once status_ is set, further calls return it without waiting, and the processor time is not
  // added a second time.
  if (!status_ && WaitForSingleObject(as_handle(process_), static_cast<DWORD>(timeout.count())) ==
                      WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(as_handle(process_), &code);
    status_ = static_cast<int>(code);
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(as_handle(process_), &memory, sizeof memory) != 0) {
      // The counter is in bytes: 8388608 becomes 8192 KiB. If the query fails, the peak stays 0.
      peak_kib_ = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    }
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    if (GetProcessTimes(as_handle(process_), &created, &ended, &kernel, &user) != 0) {
      // The two halves form one 64-bit count: 25000000 units make 2.5 seconds.
      for (const FILETIME& time : {kernel, user}) {
        // In units of 100 ns.
        cpu_seconds_ += static_cast<double>(
                            ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart) /
                        1e7;
      }
    }
  }
  return status_;
}

// The status is the plain exit code here, with no signal to tell apart.
int exit_code(int status) { return status; }

Outcome run_command(const std::vector<std::string>& command, const std::string& input, Stdin in,
                    Stdout out, std::chrono::seconds limit) {
  const TempFile input_file(input);
  const TempFile output_file;
  const TempFile error_file;
  // Refused before a process is started, so a test that needs these streams fails plainly instead
  // of running on others.
  if (in == Stdin::directory || out == Stdout::full) {
    throw std::logic_error("no such stream on Windows");
  }
  Child child(command, in == Stdin::closed ? -1 : input_file.descriptor(),
              out == Stdout::closed ? -1 : output_file.descriptor(), error_file.descriptor());
  const std::optional<int> status = child.wait_for(limit);
  EXPECT_TRUE(status.has_value()) << "passgen did not end in time";
  return {output_file.content(), error_file.content(), status.value_or(-1), child.peak_kib()};
}

}  // namespace passgen::testing
