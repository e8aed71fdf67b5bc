#include "passgen/config/toml_screen.h"

#include <algorithm>
#include <string>

namespace passgen {

namespace {

bool non_ascii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Where in the text the scan is, with the line and column of each byte.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  [[nodiscard]] bool done() const { return at_ >= text_.size(); }
  [[nodiscard]] char peek(std::size_t ahead = 0) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
  }
  [[nodiscard]] bool looking_at(std::string_view what) const {
    return text_.substr(at_).starts_with(what);
  }
  [[nodiscard]] TextPosition position() const { return {line_, column_}; }

  void advance(std::size_t count = 1) {
    for (; count > 0 && !done(); --count, ++at_) {
      const char c = text_[at_];
      if (c == '\n') {
        ++line_;
        column_ = 1;
      } else if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) {
        ++column_;  // a UTF-8 continuation byte is part of the character before
      }
    }
    // The column of the next character: continuation bytes do not count.
    if (!done() && (static_cast<unsigned char>(text_[at_]) & 0xC0U) == 0x80U) {
      return;
    }
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::int64_t line_ = 1;
  std::int64_t column_ = 1;
};

// Past a string whose opening `quote` has been passed; `escapes` for basic
// strings. Returns the position of a misplaced character, if any.
std::optional<TextPosition> skip_string(Cursor& cursor, char quote, bool multi_line, bool escapes) {
  const std::string closing(multi_line ? 3 : 1, quote);
  while (!cursor.done()) {
    if (cursor.looking_at(closing)) {
      cursor.advance(closing.size());
      // Up to two quotes more belong to a multi-line string's content.
      for (int extra = 0; multi_line && extra < 2 && cursor.peek() == quote; ++extra) {
        cursor.advance();
      }
      return std::nullopt;
    }
    const char c = cursor.peek();
    if (!multi_line && c == '\n') {
      return std::nullopt;  // unterminated: the parser says so
    }
    if (escapes && c == '\\') {
      cursor.advance();
      std::size_t blanks = 0;
      while (cursor.peek(blanks) == ' ' || cursor.peek(blanks) == '\t') {
        ++blanks;
      }
      const bool line_ending =
          multi_line && (cursor.peek(blanks) == '\n' ||
                         (cursor.peek(blanks) == '\r' && cursor.peek(blanks + 1) == '\n'));
      if (line_ending) {
        while (cursor.peek() == ' ' || cursor.peek() == '\t' || cursor.peek() == '\n' ||
               cursor.peek() == '\r') {
          cursor.advance();
        }
        if (non_ascii(cursor.peek())) {
          return cursor.position();
        }
        continue;
      }
    }
    cursor.advance();
  }
  return std::nullopt;
}

}  // namespace

std::optional<TextPosition> misplaced_non_ascii(std::string_view text) {
  if (std::none_of(text.begin(), text.end(), non_ascii)) {
    return std::nullopt;  // as most config files are
  }
  Cursor cursor(text);
  // The last character of the line that is not blank, or a newline at
  // its start. A quote opens a string only where a key or a value starts:
  // elsewhere, as inside a number, the parser reads on through it as one
  // bad value, asking of each character whether it is whitespace.
  char before = '\n';
  while (!cursor.done()) {
    const char c = cursor.peek();
    const bool opens_string = (c == '"' || c == '\'') &&
                              std::string_view("\n=[,{").find(before) != std::string_view::npos;
    if (c == '#') {
      while (!cursor.done() && cursor.peek() != '\n') {
        cursor.advance();
      }
    } else if (opens_string) {
      const bool multi_line = cursor.peek(1) == c && cursor.peek(2) == c;
      cursor.advance(multi_line ? 3 : 1);
      if (auto found = skip_string(cursor, c, multi_line, c == '"')) {
        return found;
      }
      before = c;
    } else if (non_ascii(c)) {
      return cursor.position();
    } else {
      if (c != ' ' && c != '\t') {
        before = c;
      }
      cursor.advance();
    }
  }
  return std::nullopt;
}

}  // namespace passgen
