/*
 * Reads the text of password rules in one pass from left to right and adds what it finds to a
 * given PasswordRules. parse_rules() runs a Parser, whose methods share one cursor, `at_`, and
 * each leave it just past what they have read. A property's name picks the reader of its value: a
 * number tightens a bound, a list of classes widens the named characters or adds a requirement.
 * The first mistake throws a ParseError with a byte offset, which parse_rules() catches and turns
 * into a column.
 */
#include "passgen/rules/password_rules.h"

#include <algorithm>
#include <array>
#include <utility>

#include "passgen/numbers/whole_number.h"
#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char lowercase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is lowercased, so the names in the tables must be written in lower case. Lengths
// count too: "MinLength" matches "minlength", but "min" does not.
bool same_name(std::string_view text, std::string_view name) {
  return std::equal(text.begin(), text.end(), name.begin(), name.end(),
                    [](char a, char b) { return lowercase(a) == b; });
}

enum class Property { min_length, max_length, max_consecutive, required, allowed };

constexpr std::array<std::pair<std::string_view, Property>, 5> properties = {{
    {"minlength", Property::min_length},
    {"maxlength", Property::max_length},
    {"max-consecutive", Property::max_consecutive},
    {"required", Property::required},
    {"allowed", Property::allowed},
}};

// passgen draws printable ASCII only, so "unicode" can only mean that.
constexpr std::array<std::pair<std::string_view, CharSet>, 6> class_names = {{
    {"upper", classes::upper},
    {"lower", classes::lower},
    {"digit", classes::digit},
    {"special", classes::special},
    {"ascii-printable", classes::printable},
    {"unicode", classes::printable},
}};

template <typename Value, std::size_t size>
std::optional<Value> look_up(const std::array<std::pair<std::string_view, Value>, size>& table,
                             std::string_view name) {
  for (const auto& [known, value] : table) {
    if (same_name(name, known)) {
      return value;
    }
  }
  return std::nullopt;
}

// Thrown inside the parser only, and turned into a RulesError at its edge.
struct ParseError {
  std::size_t at;  // a byte offset
  std::string message;
};

// Good for one parse() only, which moves the rules out. It holds a view of the text and hands out
// pieces of it, so the text must outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, PasswordRules rules) : text_(text), rules_(std::move(rules)) {}

  // Blank text returns the rules unchanged, and a ';' after the last property is accepted, but two
  // in a row are an empty property.
  PasswordRules parse() {
    skip_blanks();
    while (!at_end()) {
      if (peek() == ';') {
        throw ParseError{at_, "empty property"};
      }
      parse_property();
      skip_blanks();
      if (at_end()) {
        break;
      }
      // Reached for "minlength: 8 maxlength: 20": the number ends at the blank, and the next
      // character is 'm'.
      if (peek() != ';') {
        throw ParseError{at_, "expected ';' before '" + shown_character() + "'"};
      }
      ++at_;
      skip_blanks();
    }
    return std::move(rules_);
  }

 private:
  [[nodiscard]] bool at_end() const { return at_ == text_.size(); }
  // Needs !at_end(), since indexing a string_view checks nothing.
  [[nodiscard]] char peek() const { return text_[at_]; }

  // The character at the current place, whole when it is UTF-8, as a
  // message may show it.
  [[nodiscard]] std::string shown_character() const {
    const std::string_view rest = text_.substr(at_);
    // At least one byte is shown, even if the length comes back as 0.
    return visible(rest.substr(0, std::max<std::size_t>(1, utf8_character_length(rest))));
  }

  void skip_blanks() {
    while (!at_end() && is_blank(peek())) {
      ++at_;
    }
  }

  // A name runs up to a blank or a character that the grammar gives a
  // meaning to.
  std::string_view read_name(std::string_view stops) {
    const std::size_t start = at_;
    while (!at_end() && !is_blank(peek()) && stops.find(peek()) == std::string_view::npos) {
      ++at_;
    }
    return text_.substr(start, at_ - start);
  }

  void parse_property() {
    const std::size_t name_at = at_;
    const std::string_view name = read_name(":;");
    // Blanks, ';' and the end are ruled out by parse(), so an empty name means that a ':' stands
    // here.
    if (name.empty()) {
      throw ParseError{at_, "missing property name before ':'"};
    }
    const std::optional<Property> property = look_up(properties, name);
    if (!property) {
      throw ParseError{name_at, "unknown property '" + visible_excerpt(name) + "'"};
    }
    skip_blanks();
    if (at_end() || peek() != ':') {
      throw ParseError{at_, "missing ':' after '" + visible_excerpt(name) + "'"};
    }
    ++at_;
    skip_blanks();
    if (at_end() || peek() == ';') {
      throw ParseError{at_, "missing value for '" + visible_excerpt(name) + "'"};
    }
    switch (*property) {
      case Property::min_length:
      case Property::max_length:
      case Property::max_consecutive:
        set_bound(*property, name);
        break;
      case Property::required:
        add_requirement(name_at);
        break;
      case Property::allowed:
        // Properties add up here instead of tightening: "allowed: lower; allowed: digit" allows
        // both classes.
        rules_.named = rules_.named | parse_classes();
        rules_.names_characters = true;
        break;
    }
  }

  // A whole number from 1 to 2147483647, digits only; of two values for one
  // bound the stricter holds.
  void set_bound(Property property, std::string_view name) {
    const std::size_t value_at = at_;
    // Not empty, since parse_property() has skipped the blanks and refused the end and ';'.
    const std::string_view digits = read_name(";");
    const std::optional<std::int32_t> value = parse_whole_number(digits);
    if (!value) {
      throw ParseError{value_at, "'" + std::string(name) +
                                     "' needs a whole number from 1 to 2147483647, not '" +
                                     visible_excerpt(digits) + "'"};
    }
    const auto number = static_cast<std::uint32_t>(*value);
    // With minlength 8 known, a later 12 gives 12 and a later 6 leaves 8; for the two maximums the
    // smaller number wins.
    const auto stricter = [](std::optional<std::uint32_t> old, std::uint32_t value, auto pick) {
      return old ? pick(*old, value) : value;
    };
    const auto larger = [](std::uint32_t a, std::uint32_t b) { return std::max(a, b); };
    const auto smaller = [](std::uint32_t a, std::uint32_t b) { return std::min(a, b); };
    switch (property) {
      case Property::min_length:
        rules_.min_length = stricter(rules_.min_length, number, larger);
        break;
      case Property::max_length:
        rules_.max_length = stricter(rules_.max_length, number, smaller);
        break;
      default:
        rules_.max_consecutive = stricter(rules_.max_consecutive, number, smaller);
        break;
    }
    // Tested after each bound, so it also catches a clash with rules passed in from an earlier
    // text. The error points at the value just read, whichever of the two bounds it sets.
    if (rules_.min_length && rules_.max_length && *rules_.min_length > *rules_.max_length) {
      throw ParseError{value_at, "minlength " + std::to_string(*rules_.min_length) +
                                     " is above maxlength " + std::to_string(*rules_.max_length)};
    }
  }

  void add_requirement(std::size_t property_at) {
    const std::size_t value_at = at_;
    const CharSet required = parse_classes();
    if (required.empty()) {
      throw ParseError{value_at, "the requirement holds no printable ASCII character"};
    }
    // Requirements from an earlier text count as well, as they are already in the list.
    if (rules_.required.size() == max_requirements) {
      throw ParseError{property_at,
                       "more than " + std::to_string(max_requirements) + " requirements"};
    }
    rules_.required.push_back(required);
    // What is required is thereby allowed: "required: lower; required: digit" alone permits the 26
    // small letters and 10 digits, nothing else.
    rules_.named = rules_.named | required;
    rules_.names_characters = true;
  }

  // CLASS, CLASS, ...
  CharSet parse_classes() {
    // The classes merge into one set, so for "required: lower, digit" a single letter or digit is
    // enough. After a trailing comma parse_class() finds no name and throws.
    CharSet set = parse_class();
    skip_blanks();
    while (!at_end() && peek() == ',') {
      ++at_;
      skip_blanks();
      set = set | parse_class();
      skip_blanks();
    }
    return set;
  }

  CharSet parse_class() {
    // The end is possible here, after a comma, so it must be tested before peek().
    if (!at_end() && peek() == '[') {
      return parse_custom_class();
    }
    const std::size_t name_at = at_;
    const std::string_view name = read_name(",;");
    if (name.empty()) {
      throw ParseError{at_, "missing class"};
    }
    const std::optional<CharSet> set = look_up(class_names, name);
    if (!set) {
      throw ParseError{name_at, "unknown class '" + visible_excerpt(name) + "'"};
    }
    return *set;
  }

  // [chars]: every printable character stands for itself, ';' and ','
  // included; '-' only first, since ranges are not part of the language;
  // a literal ']' only last, doubled. Other bytes are left out, since
  // passwords hold printable ASCII only.
  CharSet parse_custom_class() {
    // Kept for the errors about the class as a whole, which point at its '[' and not at where
    // reading stopped.
    const std::size_t open_at = at_++;
    CharSet set;
    for (bool first = true;; first = false) {
      if (at_end()) {
        throw ParseError{open_at, "unterminated '['"};
      }
      const char c = text_[at_++];
      if (c == ']') {
        // Looking one character ahead tells a literal ']' from the closing one. "[a]]" holds a and
        // ']', "[]]" holds only ']', and "[]" is refused as empty.
        if (!at_end() && peek() == ']') {
          set.insert(']');
          ++at_;
        } else if (first) {
          throw ParseError{open_at, "empty class '[]'"};
        }
        rules_.blank_named = rules_.blank_named || set.contains(' ');
        return set;
      }
      if (c == '-' && !first) {
        // The cursor has already moved past the '-', hence the minus one.
        throw ParseError{at_ - 1, "'-' may only stand first in '[...]': there are no ranges"};
      }
      set.insert(c);
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  PasswordRules rules_;
};

// Columns count characters where the text is UTF-8 (continuation bytes do
// not start one), and bytes where it is not, since there is no telling
// where its characters start.
std::size_t column_of(std::string_view text, std::size_t at) {
  if (!valid_utf8(text)) {
    return at + 1;
  }
  const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; };
  // For "é;" with the error at ';', the offset is 2, one character starts before it, and the
  // column is 2; counting bytes would give 3. An offset at the end of the text is valid and gives
  // the column after the last character.
  return 1 + static_cast<std::size_t>(std::count_if(text.begin(),
                                                    text.begin() + static_cast<std::ptrdiff_t>(at),
                                                    [&](char c) { return !continuation(c); }));
}

}  // namespace

// On an error only the RulesError comes back, and whatever was read before it is dropped with the
// parser. A caller that still needs its earlier rules must pass a copy.
std::variant<PasswordRules, RulesError> parse_rules(std::string_view text, PasswordRules rules) {
  try {
    return Parser(text, std::move(rules)).parse();
  } catch (const ParseError& error) {
    return RulesError{column_of(text, error.at), error.message};
  }
}

}  // namespace passgen
