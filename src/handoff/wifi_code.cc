#include "passgen/handoff/wifi_code.h"

namespace passgen {

namespace {

// The characters the format gives a meaning; in a field they are taken
// literally after a backslash.
void append_escaped(std::string& text, std::string_view field) {
  for (const char c : field) {
    if (c == '\\' || c == ';' || c == ',' || c == ':' || c == '"') {
      text += '\\';
    }
    text += c;
  }
}

}  // namespace

std::string wifi_code_text(std::string_view network, std::string_view password, bool hidden) {
  // Room for the longest result, so that growing leaves no copy of the
  // password behind in memory given back.
  std::string text;
  text.reserve(32 + 2 * (network.size() + password.size()));
  text = "WIFI:T:WPA;S:";
  const bool hex = !network.empty() &&
                   network.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
  text += hex ? "\"" : "";
  append_escaped(text, network);
  text += hex ? "\"" : "";
  text += ";P:";
  append_escaped(text, password);
  text += hidden ? ";H:true;;" : ";;";
  return text;
}

}  // namespace passgen
