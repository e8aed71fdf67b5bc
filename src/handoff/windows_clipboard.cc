#include <windows.h>

#include <charconv>
#include <string>
#include <string_view>

#include "passgen/base/failure.h"
#include "passgen/base/wipe.h"
#include "passgen/handoff/system_clipboard.h"

namespace passgen {

namespace {

// The argument of the passgen that empties the clipboard later; it names
// the clipboard's sequence number and the seconds to wait, nothing else.
constexpr std::string_view clearer_argument = "--clear-clipboard-later=";

// Another program may have the clipboard open for a moment.
bool open_clipboard() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (OpenClipboard(nullptr) != 0) {
      return true;
    }
    Sleep(20);
  }
  return false;
}

// Hands `size` bytes at `data` to the clipboard as `format`.
bool put(UINT format, const void* data, std::size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) {
    return false;
  }
  void* locked = GlobalLock(memory);
  if (locked == nullptr) {
    GlobalFree(memory);
    return false;
  }
  std::memcpy(locked, data, size);
  GlobalUnlock(memory);
  if (SetClipboardData(format, memory) == nullptr) {
    wipe(GlobalLock(memory), size);
    GlobalUnlock(memory);
    GlobalFree(memory);
    return false;
  }
  return true;  // the clipboard's now
}

// Windows' marks for what clipboard history, cloud sync and monitoring
// programs should leave alone: the first by being there, the other two
// holding a DWORD of 0.
bool mark_secret() {
  const DWORD no = 0;
  return put(RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing"), &no,
             sizeof no) &&
         put(RegisterClipboardFormatW(L"CanIncludeInClipboardHistory"), &no, sizeof no) &&
         put(RegisterClipboardFormatW(L"CanUploadToCloudClipboard"), &no, sizeof no);
}

// A detached passgen, with no window, that empties the clipboard after
// `seconds` unless it has changed since `sequence`.
void start_clearer(DWORD sequence, std::uint32_t seconds) {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  std::wstring command = L"\"" + path + L"\" " +
                         std::wstring(clearer_argument.begin(), clearer_argument.end()) +
                         std::to_wstring(sequence) + L"," + std::to_wstring(seconds);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE,
                     DETACHED_PROCESS | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                     &process) == 0) {
    throw Failure("copied to the clipboard, but cannot start the passgen that clears it");
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace

// Until kept, the copy is withdrawn when passgen ends: passgen failed.
struct SystemClipboard::Held {
  DWORD sequence = 0;
  std::uint32_t seconds = 0;
  bool kept = false;
  ~Held() {
    if (!kept && GetClipboardSequenceNumber() == sequence && open_clipboard()) {
      if (GetClipboardSequenceNumber() == sequence) {
        EmptyClipboard();
      }
      CloseClipboard();
    }
  }
};

SystemClipboard::SystemClipboard() = default;
SystemClipboard::~SystemClipboard() = default;

Copied SystemClipboard::copy(std::span<const char> text, std::uint32_t seconds) {
  if (!open_clipboard()) {
    throw Failure("no clipboard: another program keeps the clipboard open");
  }
  // The password is ASCII: each character is its own UTF-16 unit.
  std::wstring wide(text.size() + 1, L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    wide[i] = static_cast<unsigned char>(text[i]);
  }
  const bool copied = EmptyClipboard() != 0 &&
                      put(CF_UNICODETEXT, wide.data(), wide.size() * sizeof(wchar_t)) &&
                      mark_secret();
  wipe(wide.data(), wide.size() * sizeof(wchar_t));
  if (!copied) {
    EmptyClipboard();
    CloseClipboard();
    throw Failure("no clipboard: Windows refused the password");
  }
  CloseClipboard();
  held_ = std::make_unique<Held>();
  held_->sequence = GetClipboardSequenceNumber();
  held_->seconds = seconds;
  return {"through Windows' clipboard, marked for no history, cloud or monitoring", ""};
}

void SystemClipboard::keep() {
  if (!held_ || held_->kept) {
    return;
  }
  held_->kept = true;
  if (held_->seconds > 0) {
    start_clearer(held_->sequence, held_->seconds);
  }
}

std::optional<int> run_clipboard_clearer(std::span<const char* const> arguments) {
  if (arguments.size() != 2 || !std::string_view(arguments[1]).starts_with(clearer_argument)) {
    return std::nullopt;
  }
  const std::string_view values = std::string_view(arguments[1]).substr(clearer_argument.size());
  DWORD sequence = 0;
  std::uint32_t seconds = 0;
  const auto [comma, sequence_error] =
      std::from_chars(values.data(), values.data() + values.size(), sequence);
  if (sequence_error != std::errc() || comma == values.data() + values.size() || *comma != ',' ||
      std::from_chars(comma + 1, values.data() + values.size(), seconds).ec != std::errc()) {
    return 2;
  }
  // An hour at a time: Sleep takes milliseconds in 32 bits.
  for (std::uint32_t left = seconds; left > 0;) {
    const std::uint32_t now = left < 3600 ? left : 3600;
    Sleep(now * 1000);
    left -= now;
  }
  // Anybody who has copied something since keeps it.
  if (GetClipboardSequenceNumber() == sequence && open_clipboard()) {
    if (GetClipboardSequenceNumber() == sequence) {
      EmptyClipboard();
    }
    CloseClipboard();
  }
  return 0;
}

}  // namespace passgen
