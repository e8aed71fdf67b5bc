#include "passgen/text/visible_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace passgen {

namespace {

// Unicode's control (Cc) and format (Cf) characters beyond ASCII, and the
// line and paragraph separators: characters that change how a terminal
// shows what follows, or that cannot be seen.
constexpr std::array<std::pair<char32_t, char32_t>, 22> invisible = {{
    {0x80, 0x9F},        // C1 controls
    {0xAD, 0xAD},        // soft hyphen
    {0x600, 0x605},      // Arabic number signs
    {0x61C, 0x61C},      // Arabic letter mark
    {0x6DD, 0x6DD},      //
    {0x70F, 0x70F},      //
    {0x890, 0x891},      //
    {0x8E2, 0x8E2},      //
    {0x180E, 0x180E},    // Mongolian vowel separator
    {0x200B, 0x200F},    // zero-width characters, directional marks
    {0x2028, 0x202E},    // separators, bidirectional embeddings and overrides
    {0x2060, 0x2064},    // word joiner, invisible operators
    {0x2066, 0x206F},    // bidirectional isolates, deprecated format characters
    {0xFEFF, 0xFEFF},    // byte order mark
    {0xFFF9, 0xFFFB},    // interlinear annotation
    {0x110BD, 0x110BD},  //
    {0x110CD, 0x110CD},  //
    {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0001, 0xE0001},  // language tag
    {0xE0020, 0xE007F},  // tag characters
}};

bool is_invisible(char32_t c) {
  return std::ranges::any_of(
      invisible, [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// The code point of the UTF-8 character at the start of `text` and its
// length, if it is one: shortest form, no surrogate, at most U+10FFFF.
std::optional<std::pair<char32_t, std::size_t>> decode(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2, c = lead & 0x1FU, least = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3, c = lead & 0x0FU, least = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4, c = lead & 0x07U, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80U) {
      return std::nullopt;
    }
    c = (c << 6U) | (byte(i) & 0x3FU);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return std::nullopt;
  }
  return std::pair{c, length};
}

void append_hex(std::string& out, std::uint32_t value, int digits) {
  constexpr std::string_view hex = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out += hex[(value >> static_cast<unsigned>(shift)) & 0xFU];
  }
}

}  // namespace

std::size_t utf8_character_length(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  if (static_cast<unsigned char>(text.front()) < 0x80) {
    return 1;
  }
  const auto character = decode(text);
  return character ? character->second : 0;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t length = 0; !text.empty(); text.remove_prefix(length)) {
    length = utf8_character_length(text);
    if (length == 0) {
      return false;
    }
  }
  return true;
}

std::string visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      if (const auto character = decode(text.substr(i))) {
        const auto [code, length] = *character;
        if (is_invisible(code)) {
          out += code > 0xFFFF ? "\\U" : "\\u";
          append_hex(out, code, code > 0xFFFF ? 8 : 4);
        } else {
          out.append(text.substr(i, length));
        }
        i += length;
        continue;
      }
    }
    ++i;
    constexpr std::string_view named = "\a\b\t\n\v\f\r";
    if (c == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else if (const std::size_t at = named.find(c); at != std::string_view::npos && c != '\0') {
      out += '\\';
      out += "abtnvfr"[at];
    } else {
      out += "\\x";
      append_hex(out, byte, 2);
    }
  }
  return out;
}

std::string visible_excerpt(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t count = 0; end < text.size() && count < most_quoted_characters; ++count) {
    end += std::max<std::size_t>(1, utf8_character_length(text.substr(end)));
  }
  if (end >= text.size()) {
    return visible(text);
  }
  return visible(text.substr(0, end)) + "...";
}

std::string visible_path(std::string_view path) {
  return path.size() <= most_quoted_path_bytes ? visible(path) : visible_excerpt(path);
}

}  // namespace passgen
