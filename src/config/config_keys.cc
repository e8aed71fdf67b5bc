/*
 * Holds the keys a config file may set, with the kind of value each takes, and finds them by exact
 * name. Callers get pointers into one constant array, which stay valid and can be compared for
 * order.
 */
#include "passgen/config/config_keys.h"

#include <array>

namespace passgen {

namespace {

// Row order matters: read_layer sorts settings by it. Columns left out take ConfigKey's defaults;
// 'clip' spells them out to reach the last, a least value of 0.
constexpr std::array<ConfigKey, 21> keys = {{
    {"symbols", ValueKind::flag_or_text, false, true},
    {"no-ambiguous", ValueKind::flag, false, true},
    {"exclude", ValueKind::text, false, true},
    {"rules", ValueKind::texts, false, true},
    {"words", ValueKind::flag, false, true},
    {"word-list", ValueKind::text, false, true, true},
    {"case", ValueKind::text, false, true},
    {"separator", ValueKind::text, false, true},
    {"separator-set", ValueKind::text, false, true},
    {"pronounceable", ValueKind::flag, false, true},
    {"verbose", ValueKind::flag},
    {"site", ValueKind::text, true},
    {"sites-file", ValueKind::texts, true, false, true},
    {"wifi", ValueKind::text, true},
    {"wifi-hidden", ValueKind::flag, true},
    {"clip", ValueKind::flag_or_number, true, false, false, 0},
    {"qr", ValueKind::flag, true},
    {"show", ValueKind::flag, true},
    {"bits", ValueKind::number, true},
    {"length", ValueKind::number, true},
    {"count", ValueKind::number, true},
}};

}  // namespace

std::span<const ConfigKey> config_keys() { return keys; }

// Null means the name is unknown; case counts.
const ConfigKey* find_config_key(std::string_view name) {
  for (const ConfigKey& key : keys) {
    if (key.name == name) {
      return &key;
    }
  }
  return nullptr;
}

}  // namespace passgen
