/*
 * Checks how a JSON text of domains and their password rules is read. A good file becomes a list
 * of entries; a bad one becomes a single error whose message says where the fault lies, by line
 * and column, by domain, or by column within a domain's rules. The refusals are compared word for
 * word, so a change to a message has to be made here too.
 */
#include "passgen/sites/sites_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace passgen {
namespace {

// Turns either result into one string to compare. The "error: " prefix keeps a file that was
// accepted from matching an expected refusal, whatever its message.
std::string outcome(std::string_view text) {
  const auto result = read_sites_file(text);
  if (const auto* error = std::get_if<SitesFileError>(&result)) {
    return "error: " + error->message;
  }
  return "";
}

TEST(SitesFile, ReadsTheCollectionsFormat) {
  const auto result = read_sites_file(R"({
    "Apple.COM.": {"password-rules": "minlength: 20;"},
    "shop.example.org": {"exact-domain-match-only": true, "password-rules": "maxlength: 12;"},
    "example.org": {"password-rules": "allowed: digit;", "exact-domain-match-only": false}
  })");
  // Entries keep the order of the file, not that of the alphabet. The domain is lowercased and
  // loses its final dot, a missing "exact-domain-match-only" counts as false, and the two members
  // may come in either order.
  const std::vector<OwnedSiteEntry> expected = {
      {"apple.com", "minlength: 20;", false},
      {"shop.example.org", "maxlength: 12;", true},
      {"example.org", "allowed: digit;", false},
  };
  EXPECT_EQ(std::get<std::vector<OwnedSiteEntry>>(result), expected);
  // An object without domains is a valid file with no entries, not an error.
  EXPECT_TRUE(std::get<std::vector<OwnedSiteEntry>>(read_sites_file("{}")).empty());
}

TEST(SitesFile, RefusesWhatTheFormatDoesNotAllowSayingWhere) {
  using namespace std::string_literals;
  // The cases go from JSON syntax to the shape of the data, then to domains and their rules. Texts
  // holding a NUL need the s suffix: built from a plain literal, the string would end at the NUL
  // and the case would lose what it tests.
  const struct {
    std::string text;
    // Columns count from 1. In the first NUL case the object takes up 47 characters, so the NUL is
    // at column 48. Columns for rules count within the rules string instead: in "required:
    // purple;" the class starts at 11. Repeated domains are found after normalising, so A.com.
    // clashes with a.com, yet the message quotes the name as written. Names in messages are
    // escaped and cut, here to 60 characters of a million.
    std::string error;
  } cases[] = {
      {"",
       "line 1, column 1: syntax error while parsing value - unexpected end of input; "
       "expected '[', '{', or a literal"},
      {"{\n  \"a.com\": {\"password-rules\": \"minlength: 8;\"},\n  x\n}",
       "line 3, column 3: syntax error while parsing object key - invalid literal; expected "
       "string literal"},
      {"{\"a.com\": {\"password-rules\": \"a\x1b\"}}",
       "line 1, column 32: syntax error while parsing value - invalid string: control character "
       "U+001B (ESC) must be escaped to \\\\u001B"},
      {"{} {}",
       "line 1, column 4: syntax error while parsing value - unexpected '{'; expected "
       "end of input"},
      {"[]", "the file must hold a JSON object of domains, not an array"},
      {"\"apple.com\"", "the file must hold a JSON object of domains, not a string"},
      {R"({"a.com": "minlength: 8;"})",
       "'a.com' must be an object with \"password-rules\", not a string"},
      {R"({"a.com": {}})", "'a.com' has no \"password-rules\""},
      {R"({"a.com": {"exact-domain-match-only": true}})", "'a.com' has no \"password-rules\""},
      {R"({"a.com": {"password-rules": "minlength: 8;", "note": "x"}})",
       "'a.com' has an unknown member 'note'"},
      {R"({"a.com": {"password-rules": "minlength: 8;", "password-rules": "maxlength: 9;"}})",
       "'a.com' has \"password-rules\" twice"},
      {R"({"a.com": {"password-rules": 8}})",
       "'a.com': \"password-rules\" must be a string, not a number"},
      {R"({"a.com": {"password-rules": ["minlength: 8;"]}})",
       "'a.com': \"password-rules\" must be a string, not an array"},
      {R"({"a.com": {"password-rules": "", "exact-domain-match-only": "yes"}})",
       "'a.com': \"exact-domain-match-only\" must be true or false, not a string"},
      {R"({"a.com": {"password-rules": "", "exact-domain-match-only": null}})",
       "'a.com': \"exact-domain-match-only\" must be true or false, not null"},
      {R"({"a.com": {"password-rules": "minlength: 8;"}, "A.com.": {"password-rules": ""}})",
       "'A.com.' is given twice"},
      {R"({"a b.com": {"password-rules": ""}})",
       "invalid domain 'a b.com': a blank is not allowed in a host name"},
      {R"({"https://a.com": {"password-rules": ""}})",
       "invalid domain 'https://a.com': ':' is not allowed in a host name; give a URL with its "
       "scheme (https://...) or the host alone"},
      {"{\"\\u001b[31m.com\": {\"password-rules\": \"\"}}",
       "invalid domain '\\x1b[31m.com': a control character is not allowed in a host name"},
      {R"({"a.com": {"password-rules": "required: purple;"}})",
       "rules of a.com, column 11: unknown class 'purple'"},
      {R"({"a.com": {"password-rules": "minlength: 9; maxlength: 8;"}})",
       "rules of a.com, column 26: minlength 9 is above maxlength 8"},
      // A NUL ends nothing: what follows it is not skipped.
      {"{\"a.com\": {\"password-rules\": \"minlength: 40;\"}}\0{\"x\": [1"s,
       "line 1, column 48: a NUL byte, which JSON does not allow"},
      {"{\n\"a.com\": {\"password-rules\": \"a\0b\"}}"s,
       "line 2, column 31: a NUL byte, which JSON does not allow"},
      {"{\"" + std::string(1'000'000, 'k') + "\": {\"password-rules\": \"\"}}",
       "invalid domain '" + std::string(60, 'k') + "...': longer than 253 characters"},
      {R"({"a.com": {"password-rules": 1e999}})",
       "line 1, column 30: the number 1e999 is out of range"},
  };
  for (const auto& c : cases) {
    // The text is printed on a mismatch, as the cases have no names to tell them apart.
    EXPECT_EQ(outcome(c.text), "error: " + c.error) << c.text;
  }
}

}  // namespace
}  // namespace passgen
