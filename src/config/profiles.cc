/*
 * Turns settings already read from config files into one set of choices, and writes such a set out
 * again. merge_configs() joins two configs, profile_layers() follows a profile's `extends` links
 * and returns the layers lowest first, and flatten() lays them over one another through overlay().
 * The flat result can then feed to_arguments() or profile_table(). The functions share no state
 * and work on their arguments alone; merging and overlaying both end by sorting, so a layer leaves
 * them in the order of the keys' table.
 */
#include <algorithm>
#include <utility>

#include "passgen/config/config.h"
#include "passgen/config/config_keys.h"
#include "passgen/text/nearest_names.h"
#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

// How far off a mistyped profile name may be and still be guessed at.
constexpr std::size_t most_name_edits = 3;

// The pointer leads into `layer`, so it holds only until that layer is changed.
const Setting* find(const Settings& layer, std::string_view key) {
  const auto at = std::find_if(layer.begin(), layer.end(),
                               [key](const Setting& setting) { return setting.key == key; });
  return at == layer.end() ? nullptr : &*at;
}

// A switch turned off still has an entry in its layer, so finding the key is not enough.
bool has(const Settings& layer, std::string_view key) {
  const Setting* setting = find(layer, key);
  return setting != nullptr && setting->on;
}

// Keeps a layer in the order of the keys' table.
void sort_keys(Settings& layer) {
  // The keys are compared by the addresses find_config_key() returns, which follow the table's
  // order because they point into that one table.
  std::stable_sort(layer.begin(), layer.end(), [](const Setting& a, const Setting& b) {
    return find_config_key(a.key) < find_config_key(b.key);
  });
}

void drop(Settings& layer, std::string_view key) {
  std::erase_if(layer, [key](const Setting& setting) { return setting.key == key; });
}

// The key a key replaces besides its own.
std::string_view rival(std::string_view key) {
  if (key == "length") {
    return "bits";
  }
  if (key == "bits") {
    return "length";
  }
  if (key == "separator") {
    return "separator-set";
  }
  if (key == "separator-set") {
    return "separator";
  }
  return "";
}

const Profile* find_profile(const Config& config, std::string_view name) {
  const auto at = std::find_if(config.profiles.begin(), config.profiles.end(),
                               [name](const Profile& profile) { return profile.name == name; });
  return at == config.profiles.end() ? nullptr : &*at;
}

std::string unknown_profile(const Config& config, std::string_view name) {
  // These views point into the profiles' names, so `config` must stay unchanged while they are in
  // use.
  std::vector<std::string_view> names;
  for (const Profile& profile : config.profiles) {
    names.emplace_back(profile.name);
  }
  std::string message = "unknown profile '" + visible_excerpt(name) + "'";
  const auto near = nearest_names(name, names, most_name_edits);
  // Three near names a, b and c give "; did you mean 'a', 'b' or 'c'?", and a single one gives ";
  // did you mean 'a'?".
  for (std::size_t i = 0; i < near.size(); ++i) {
    message.append(i == 0                 ? "; did you mean '"
                   : i + 1 == near.size() ? " or '"
                                          : ", '")
        .append(near[i])
        .append("'");
  }
  return near.empty() ? message : message + "?";
}

// A TOML basic string, or none where the text is not UTF-8.
std::optional<std::string> toml_string(std::string_view text) {
  if (!valid_utf8(text)) {
    return std::nullopt;
  }
  std::string quoted = "\"";
  // The byte is made unsigned because a plain char may be negative from 0x80 up, and would then
  // pass for a control character below. Bytes of longer UTF-8 characters are copied as they are.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted.append("\\").push_back(c);
    } else if (byte < 0x20 || byte == 0x7f) {
      constexpr std::string_view hex = "0123456789ABCDEF";
      quoted.append("\\u00").append(1, hex[byte >> 4U]).append(1, hex[byte & 0xfU]);
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "\"";
}

}  // namespace

bool valid_profile_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

std::string ConfigError::line() const {
  if (place.file.empty()) {
    return message;
  }
  return visible(place.file) + ":" + std::to_string(place.line) + ":" +
         std::to_string(place.column) + ": " + message;
}

Config merge_configs(Config machine, Config user) {
  // The key is used to drop the machine's entry before the setting is moved from; after the move
  // it could no longer be relied on.
  for (Setting& setting : user.defaults) {
    drop(machine.defaults, setting.key);
    machine.defaults.push_back(std::move(setting));
  }
  sort_keys(machine.defaults);
  // A replaced profile moves to the end: machine profiles a and b with a user profile a give b,
  // then the user's a.
  for (Profile& profile : user.profiles) {
    std::erase_if(machine.profiles,
                  [&profile](const Profile& other) { return other.name == profile.name; });
    machine.profiles.push_back(std::move(profile));
  }
  machine.files.insert(machine.files.end(), user.files.begin(), user.files.end());
  return machine;
}

std::variant<std::vector<Settings>, ConfigError> profile_layers(
    const Config& config, const std::optional<std::string>& name) {
  std::vector<Settings> layers;
  if (name) {
    const Profile* profile = find_profile(config, *name);
    if (profile == nullptr) {
      return ConfigError{{}, unknown_profile(config, *name)};
    }
    // Starts at the profile asked for and climbs to the one that extends nothing. If c extends b
    // and b extends a, the chain is c, b, a.
    std::vector<const Profile*> chain = {profile};
    while (chain.back()->extends) {
      const Profile* next = find_profile(config, *chain.back()->extends);
      if (next == nullptr) {
        return ConfigError{chain.back()->extends_place,
                           "'extends' names " + unknown_profile(config, *chain.back()->extends)};
      }
      // Without this check a circle of `extends` would never end. It also catches a profile that
      // extends itself, since the chain already holds it. Comparing pointers is enough, as they
      // all lead into config.profiles.
      if (std::find(chain.begin(), chain.end(), next) != chain.end()) {
        return ConfigError{chain.back()->extends_place, "profile '" + chain.back()->name +
                                                            "' extends '" + next->name +
                                                            "', which comes back to it"};
      }
      chain.push_back(next);
    }
    std::reverse(chain.begin(), chain.end());
    for (const Profile* profile : chain) {
      layers.push_back(profile->settings);
    }
  }
  // The defaults go beneath everything, so the result has at least one layer even when no profile
  // is named. For the chain above it is: defaults, a, b, c.
  layers.insert(layers.begin(), config.defaults);
  return layers;
}

Kind kind_of(const Settings& layer) {
  if (has(layer, "words")) {
    return Kind::words;
  }
  if (has(layer, "pronounceable")) {
    return Kind::pronounceable;
  }
  // Turning `words` or `pronounceable` off asks for characters too, so that a layer can take back
  // the kind beneath it. A layer with only `length` matches nothing here and has no kind of its
  // own.
  const bool characters = std::any_of(layer.begin(), layer.end(), [](const Setting& setting) {
    const bool switch_off = (setting.key == "words" || setting.key == "pronounceable");
    const bool character_key = setting.key == "symbols" || setting.key == "no-ambiguous" ||
                               setting.key == "exclude" || setting.key == "rules";
    return switch_off ? !setting.on : character_key && setting.on;
  });
  return characters ? Kind::characters : Kind::none;
}

Settings overlay(Settings below, const Settings& above) {
  const Kind kind = kind_of(above);
  // A layer without a kind keeps the shaping settings beneath. With `words` below and `symbols`
  // above, the kinds differ, so every key marked `shapes` is dropped before the new settings go
  // in.
  if (kind != Kind::none && kind != kind_of(below)) {
    std::erase_if(below, [](const Setting& setting) {
      const ConfigKey* key = find_config_key(setting.key);
      return key != nullptr && key->shapes;
    });
  }
  for (const Setting& setting : above) {
    // Rivals are dropped from `below` only: `length` above removes both `length` and `bits`
    // beneath.
    drop(below, setting.key);
    drop(below, rival(setting.key));
  }
  below.insert(below.end(), above.begin(), above.end());
  sort_keys(below);
  return below;
}

Settings flatten(std::span<const Settings> layers) {
  Settings flat;
  // The order matters: each layer is compared with the kind of everything laid so far, not just of
  // the layer next to it.
  for (const Settings& layer : layers) {
    flat = overlay(std::move(flat), layer);
  }
  return flat;
}

std::vector<std::string> to_arguments(const Settings& settings) {
  std::vector<std::string> arguments;
  std::vector<std::string> operands;
  for (const Setting& setting : settings) {
    // A switch that is off has done its work once the layers are flat, and leaves no argument.
    if (!setting.on) {
      continue;
    }
    if (setting.key == "length" || setting.key == "count") {
      operands.insert(operands.end(), setting.values.begin(), setting.values.end());
    } else if (setting.values.empty()) {
      arguments.push_back("--" + setting.key);
    } else {
      for (const std::string& value : setting.values) {
        arguments.push_back("--" + setting.key + "=" + value);
      }
    }
  }
  // Operands are held back to come last, whatever their place in the settings: `length` 20 with
  // `symbols` on gives --symbols, --, 20.
  if (!operands.empty()) {
    arguments.emplace_back("--");
    arguments.insert(arguments.end(), operands.begin(), operands.end());
  }
  return arguments;
}

std::variant<std::string, std::string> profile_table(std::string_view name,
                                                     const Settings& settings) {
  // The name is written without quotes, so it must be one that valid_profile_name() accepts.
  std::string table = "[profile." + std::string(name) + "]\n";
  for (const Setting& setting : settings) {
    const ConfigKey* key = find_config_key(setting.key);
    std::string value;
    if (!setting.on || setting.values.empty()) {
      value = setting.on ? "true" : "false";
    } else if (key->kind == ValueKind::number || key->kind == ValueKind::flag_or_number) {
      // Numbers are written bare, as in length = 20. A setting that gets this far needs a key that
      // find_config_key() knows, since its kind is read through the pointer.
      value = setting.values.front();
    } else {
      std::vector<std::string> texts;
      for (const std::string& text : setting.values) {
        auto quoted = toml_string(text);
        if (!quoted) {
          // Both alternatives are strings, so the index has to say which is meant: 0 for the
          // table, 1 for the problem.
          return std::variant<std::string, std::string>(
              std::in_place_index<1>,
              "the value of " + setting.key + " is not UTF-8, which a config file cannot hold");
        }
        texts.push_back(std::move(*quoted));
      }
      if (texts.size() == 1) {
        value = texts.front();
      } else {
        value = "[";
        for (std::size_t i = 0; i < texts.size(); ++i) {
          value.append(i == 0 ? "" : ", ").append(texts[i]);
        }
        value += "]";
      }
    }
    table.append(setting.key).append(" = ").append(value).append("\n");
  }
  return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(table));
}

}  // namespace passgen
