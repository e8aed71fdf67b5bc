// The Windows clipboard as another program reads it: the text, and the
// formats that keep it out of clipboard history, cloud sync and monitors.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "passgen/handoff/system_clipboard.h"

namespace passgen {
namespace {

// One snapshot of the clipboard. The text stays empty when no CF_UNICODETEXT data is there, and a
// format's value is empty when its data is missing or holds fewer than four bytes, so a marker
// that is present but has no value differs from one whose value is 0.
struct Seen {
  std::wstring text;
  std::vector<std::pair<std::string, std::optional<DWORD>>> formats;  // registered ones
};

// Leaves the clipboard closed again on return, as the tests go on to copy or clear right after
// reading it. If it cannot be opened, the failure is recorded without ending the test and an empty
// snapshot comes back.
Seen read_clipboard() {
  Seen seen;
  if (OpenClipboard(nullptr) == 0) {
    ADD_FAILURE() << "cannot open the clipboard";
    return seen;
  }
  if (HANDLE text = GetClipboardData(CF_UNICODETEXT); text != nullptr) {
    seen.text = static_cast<const wchar_t*>(GlobalLock(text));
    GlobalUnlock(text);
  }
  // Passing 0 asks for the first format and passing a format asks for the one after it; 0 comes
  // back at the end.
  for (UINT format = 0; (format = EnumClipboardFormats(format)) != 0;) {
    char name[256] = {};
    if (GetClipboardFormatNameA(format, name, sizeof name) == 0) {
      continue;  // a standard format
    }
    std::optional<DWORD> value;
    // GlobalSize may report more than was asked for when the block was allocated, so at least four
    // bytes are required, not exactly four.
    if (HANDLE data = GetClipboardData(format); data != nullptr && GlobalSize(data) >= 4) {
      DWORD word = 0;
      std::memcpy(&word, GlobalLock(data), sizeof word);
      GlobalUnlock(data);
      value = word;
    }
    seen.formats.emplace_back(name, value);
  }
  CloseClipboard();
  return seen;
}

TEST(WindowsClipboard, HoldsTheTextMarkedForNoHistoryCloudOrMonitoring) {
  const std::string password = "Ab3!xY9;qW";
  SystemClipboard clipboard;
  clipboard.copy(password, 0);
  clipboard.keep();
  const Seen seen = read_clipboard();
  EXPECT_EQ(seen.text, L"Ab3!xY9;qW");
  for (const char* name : {"ExcludeClipboardContentFromMonitorProcessing",
                           "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"}) {
    const auto found = std::find_if(seen.formats.begin(), seen.formats.end(),
                                    [&](const auto& format) { return format.first == name; });
    ASSERT_NE(found, seen.formats.end()) << name;
    EXPECT_EQ(found->second, std::optional<DWORD>(0)) << name;
  }
}

// The inner blocks set when each SystemClipboard is destroyed, since withdrawal happens there when
// keep() was not called.
TEST(WindowsClipboard, ACopyNotKeptIsWithdrawnUnlessTheClipboardChanged) {
  const std::string password = "Qq7!Qq7!";
  {
    SystemClipboard clipboard;
    clipboard.copy(password, 0);
    EXPECT_EQ(read_clipboard().text, L"Qq7!Qq7!");
  }  // passgen failed before it kept the copy
  EXPECT_EQ(read_clipboard().text, L"");
  {
    SystemClipboard clipboard;
    clipboard.copy(password, 0);
    // Locals are destroyed in reverse order: this one goes first, having kept its copy, and then
    // the first one must notice that the clipboard no longer holds what it put there.
    SystemClipboard other;
    other.copy(std::string("later"), 0);
    other.keep();
  }  // another copy since: left alone
  EXPECT_EQ(read_clipboard().text, L"later");
}

TEST(WindowsClipboard, TheClearerEmptiesOnlyAnUnchangedClipboard) {
  const std::string password = "Zz9!Zz9!";
  SystemClipboard clipboard;
  clipboard.copy(password, 0);
  clipboard.keep();
  // Taken after the copy, so that it names the clipboard state the clearer is allowed to empty.
  const DWORD copied = GetClipboardSequenceNumber();
  const std::string sequence = "--clear-clipboard-later=" + std::to_string(copied) + ",0";
  // One less than the current number stands for a copy that has since been replaced. This case has
  // to run first, because the matching number empties the clipboard; both return 0, so only
  // reading the clipboard tells them apart.
  const std::string changed = "--clear-clipboard-later=" + std::to_string(copied - 1) + ",0";
  const char* changed_arguments[] = {"passgen", changed.c_str()};
  EXPECT_EQ(run_clipboard_clearer(changed_arguments), std::optional<int>(0));
  EXPECT_EQ(read_clipboard().text, L"Zz9!Zz9!");  // changed since: kept
  const char* arguments[] = {"passgen", sequence.c_str()};
  EXPECT_EQ(run_clipboard_clearer(arguments), std::optional<int>(0));
  EXPECT_EQ(read_clipboard().text, L"");
  // An argument that is not the clearer's own gives no exit code, which leaves the command line to
  // the rest of the program.
  const char* other[] = {"passgen", "16"};
  EXPECT_EQ(run_clipboard_clearer(other), std::nullopt);
}

}  // namespace
}  // namespace passgen
