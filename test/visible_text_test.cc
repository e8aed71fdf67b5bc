#include "passgen/text/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace passgen {
namespace {

TEST(VisibleText, ShowsWhatATerminalWouldActOnAsEscapes) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"minlength: 8; required: [-!#$];", "minlength: 8; required: [-!#$];"},
      {"", ""},
      {"a\\b", "a\\\\b"},
      {"\x1b[31mRED", "\\x1b[31mRED"},
      {"tab\there", "tab\\there"},
      {"line\nend\r", "line\\nend\\r"},
      {"\v\f\a\b", "\\v\\f\\a\\b"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"\x7f", "\\x7f"},
      // UTF-8 characters that show as themselves.
      {"\xC2\xA7 \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xC2\xA3 \xE2\x80\x99", "§ äöüß £ ’"},
      {"\xF0\x9F\x94\x91", "\xF0\x9F\x94\x91"},  // a key, outside the first plane
      // Controls and format characters beyond ASCII.
      {"\xC2\x9B"
       "31m",
       "\\u009b31m"},  // C1 control sequence introducer
      {"abc\xE2\x80\xAE"
       "def",
       "abc\\u202edef"},            // right-to-left override
      {"\xE2\x80\x8B", "\\u200b"},  // zero-width space
      {"\xE2\x80\xA8", "\\u2028"},  // line separator
      {"\xEF\xBB\xBF"
       "x",
       "\\ufeffx"},                         // byte order mark
      {"\xF3\xA0\x80\x81", "\\U000e0001"},  // language tag
      // Bytes that are not UTF-8, one escape each.
      {"\xC3", "\\xc3"},
      {"caf\xE9", "caf\\xe9"},
      {"\xC0\xAF", "\\xc0\\xaf"},                    // an overlong '/'
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xE2\x80", "\\xe2\\x80"},                    // cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visible(c.text), c.shown) << c.shown;
  }
}

// Quoted text is cut after 60 characters, never inside one.
TEST(VisibleText, ExcerptsStopAfterSixtyWholeCharacters) {
  const std::string sixty(60, 'a');
  const std::string euro = "\xE2\x82\xAC";  // three bytes, one character
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", ""},
      {sixty, sixty},
      {sixty + "b", sixty + "..."},
      {std::string(15'000'000, 'x'), std::string(60, 'x') + "..."},
      {std::string(59, 'a') + euro, std::string(59, 'a') + euro},
      {std::string(59, 'a') + euro + "b", std::string(59, 'a') + euro + "..."},
      {std::string(59, 'a') + "\xE2\x82" + "bc", std::string(59, 'a') + "\\xe2..."},
      {"\x1b" + sixty, "\\x1b" + std::string(59, 'a') + "..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visible_excerpt(c.text), c.shown) << c.shown.substr(0, 80);
  }
}

// A path is quoted whole however deep it lies, escaped as any text; only
// a text longer than any path can be is cut.
TEST(VisibleText, PathsAreQuotedWholeUpToTheLongestPath) {
  const std::string deep = "/" + std::string(250, 'd') + "/words.txt";
  const std::string longest(most_quoted_path_bytes, 'p');
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {deep, deep},
      {"dir\x1b[2J/a\\b\n", "dir\\x1b[2J/a\\\\b\\n"},
      {longest, longest},
      {longest + "p", std::string(60, 'p') + "..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visible_path(c.path), c.shown) << c.shown.substr(0, 80);
  }
}

}  // namespace
}  // namespace passgen
