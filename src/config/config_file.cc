// Reads a config file with toml++, used as headers alone (its settings
// are in this folder's CMakeLists.txt).

#include <toml++/toml.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "passgen/config/config.h"
#include "passgen/config/config_keys.h"
#include "passgen/config/toml_screen.h"
#include "passgen/text/nearest_names.h"
#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

// How far off a mistyped key may be and still be guessed at.
constexpr std::size_t most_key_edits = 3;

// Three names give "'a', 'b' or 'c'", two give "'a' or 'b'", and a single one stands alone in its
// quotes.
std::string quoted_list(std::span<const std::string_view> names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    list.append(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ").append("'");
    list.append(names[i]).append("'");
  }
  return list;
}

// The folder a relative path in `file` starts from, with its separator.
std::string folder_of(const std::string& file) {
#ifdef _WIN32
  const auto end = file.find_last_of("/\\");
#else
  const auto end = file.rfind('/');
#endif
  // "conf/my.toml" gives "conf/". A bare file name gives an empty folder, which leaves its paths
  // relative to the working directory.
  return end == std::string::npos ? std::string() : file.substr(0, end + 1);
}

bool relative(std::string_view path) {
#ifdef _WIN32
  // A drive letter counts as not relative even without a slash after it, since a folder put before
  // "C:x" would make no valid path.
  return !(path.starts_with('/') || path.starts_with('\\') || (path.size() >= 2 && path[1] == ':'));
#else
  return !path.starts_with('/');
#endif
}

// The second half of a wrong-value message. The range starts at the key's own least value, so it
// agrees with the test in read_value.
std::string what_it_takes(const ConfigKey& key) {
  const std::string range =
      std::to_string(key.least) + " to " + std::to_string(largest_config_number);
  switch (key.kind) {
    case ValueKind::flag:
      return "true or false";
    case ValueKind::text:
      return "a string";
    case ValueKind::number:
      return "a whole number from " + range;
    case ValueKind::flag_or_text:
      return "true, false or a string";
    case ValueKind::flag_or_number:
      return "true, false or a whole number from " + range;
    case ValueKind::texts:
      return "a string or an array of strings";
  }
  return "";
}

// Turns parsed TOML tables into settings and profiles for one file. A fault is recorded with
// fail() and reading goes on with the next key, so the results are only complete when
// first_error() comes back empty.
class Reader {
 public:
  // folder_ is worked out from file_, not from the parameter, which has been moved from by then;
  // file_ must therefore stay declared before folder_.
  explicit Reader(std::string file) : file_(std::move(file)), folder_(folder_of(file_)) {}

  [[nodiscard]] Place place(const toml::source_region& region) const {
    return {file_, static_cast<std::int64_t>(region.begin.line),
            static_cast<std::int64_t>(region.begin.column)};
  }

  void fail(Place where, std::string message) {
    errors_.push_back({std::move(where), std::move(message)});
  }

  // The errors in the order of their places in the file.
  [[nodiscard]] std::optional<ConfigError> first_error() const {
    // Errors are recorded in the order of reading, which is not that of the file: toml++ keeps a
    // table's keys sorted by name, and a profile's body is read in one go. Comparing line first
    // and column second puts 3:9 before 5:1.
    const auto first = std::min_element(
        errors_.begin(), errors_.end(), [](const ConfigError& a, const ConfigError& b) {
          return std::pair(a.place.line, a.place.column) < std::pair(b.place.line, b.place.column);
        });
    return first == errors_.end() ? std::nullopt : std::optional(*first);
  }

  // A table's keys as settings; in a profile, `extends` too.
  Settings read_layer(const toml::table& table, Profile* profile) {
    Settings layer;
    for (auto&& [name, node] : table) {
      const Place where = place(name.source());
      if (profile == nullptr && name.str() == "profile") {
        continue;  // the profiles, read apart
      }
      // 'extends' is not in the key table, so it is handled before the lookup. At the top level it
      // falls through and is reported as unknown, as 'profile' is inside a profile.
      if (profile != nullptr && name.str() == "extends") {
        if (const auto* text = node.as_string()) {
          profile->extends = text->get();
          profile->extends_place = where;
        } else {
          fail(place(node.source()), "'extends' takes the name of a profile, as a string");
        }
        continue;
      }
      const ConfigKey* key = find_config_key(name.str());
      if (key == nullptr) {
        unknown_key(name.str(), where, profile != nullptr);
        continue;
      }
      if (key->profile_only && profile == nullptr) {
        fail(where, "'" + std::string(key->name) +
                        "' belongs in a profile: the defaults hold only what passwords are like; "
                        "put it in a [profile.NAME] table");
        continue;
      }
      // The setting remembers where its key stands, while an error about the value points at the
      // value.
      if (auto setting = read_value(*key, node)) {
        setting->place = where;
        layer.push_back(std::move(*setting));
      }
    }
    // Puts the settings in the order of the key table, whatever their order in the file: 'symbols'
    // comes before 'count'. The lookups return pointers into one array, so comparing them is well
    // defined, and none is null because unknown keys were skipped above.
    std::sort(layer.begin(), layer.end(), [](const Setting& a, const Setting& b) {
      return find_config_key(a.key) < find_config_key(b.key);
    });
    return layer;
  }

  // A bad entry is reported and left out, and the others are still read. The name is checked
  // before the body, so a profile with an invalid name yields that one error and none for its
  // keys.
  std::vector<Profile> read_profiles(const toml::node& node) {
    std::vector<Profile> profiles;
    const auto* table = node.as_table();
    if (table == nullptr) {
      fail(place(node.source()), "'profile' holds the profiles: [profile.NAME] tables");
      return profiles;
    }
    for (auto&& [name, entry] : *table) {
      const Place where = place(name.source());
      const auto* body = entry.as_table();
      if (body == nullptr) {
        fail(where, "profile '" + visible_excerpt(name.str()) + "' must be a table: [profile." +
                        visible_excerpt(name.str()) + "]");
        continue;
      }
      if (!valid_profile_name(name.str())) {
        fail(where, "invalid profile name '" + visible_excerpt(name.str()) +
                        "': letters, digits, '-' and '_' are expected");
        continue;
      }
      Profile profile;
      profile.name = name.str();
      profile.place = where;
      profile.settings = read_layer(*body, &profile);
      profiles.push_back(std::move(profile));
    }
    std::sort(profiles.begin(), profiles.end(), [](const Profile& a, const Profile& b) {
      return std::pair(a.place.line, a.place.column) < std::pair(b.place.line, b.place.column);
    });
    return profiles;
  }

 private:
  // Suggests only names that are accepted in the same place, so that following the hint at the top
  // level doesn't lead to the error for profile-only keys.
  void unknown_key(std::string_view name, const Place& where, bool in_profile) {
    std::vector<std::string_view> names;
    for (const ConfigKey& key : config_keys()) {
      if (in_profile || !key.profile_only) {
        names.push_back(key.name);
      }
    }
    // These two are handled in read_layer and missing from the key table, so they are added by
    // hand.
    names.emplace_back(in_profile ? "extends" : "profile");
    const auto near = nearest_names(name, names, most_key_edits);
    fail(where, "unknown key '" + visible_excerpt(name) + "'" +
                    (near.empty() ? "" : "; did you mean " + quoted_list(near) + "?"));
  }

  // Tries the value as each type the key's kind allows and returns at the first that fits.
  // Whatever doesn't fit, a number out of range included, falls through to the one error at the
  // end.
  std::optional<Setting> read_value(const ConfigKey& key, const toml::node& node) {
    // A setting starts switched on, so a string or a number implies true; only an explicit false
    // turns it off.
    Setting setting{std::string(key.name), {}, true, {}};
    const bool takes_flag = key.kind == ValueKind::flag || key.kind == ValueKind::flag_or_text ||
                            key.kind == ValueKind::flag_or_number;
    const bool takes_text = key.kind == ValueKind::text || key.kind == ValueKind::flag_or_text ||
                            key.kind == ValueKind::texts;
    const bool takes_number =
        key.kind == ValueKind::number || key.kind == ValueKind::flag_or_number;
    if (const auto* flag = node.as_boolean(); flag != nullptr && takes_flag) {
      setting.on = flag->get();
      return setting;
    }
    if (const auto* text = node.as_string(); text != nullptr && takes_text) {
      setting.values.push_back(resolved(key, text->get()));
      return setting;
    }
    if (const auto* number = node.as_integer(); number != nullptr && takes_number) {
      if (number->get() >= key.least && number->get() <= largest_config_number) {
        setting.values.push_back(std::to_string(number->get()));
        return setting;
      }
    }
    if (const auto* array = node.as_array(); array != nullptr && key.kind == ValueKind::texts) {
      for (const toml::node& item : *array) {
        const auto* text = item.as_string();
        if (text == nullptr) {
          // Stopping early leaves fewer values than the array has items, which the size check
          // below turns into an error: ["a", 1, "b"] stops with one value out of three. An empty
          // array is refused too.
          break;
        }
        setting.values.push_back(resolved(key, text->get()));
      }
      if (setting.values.size() == array->size() && !array->empty()) {
        return setting;
      }
    }
    fail(place(node.source()), "'" + std::string(key.name) + "' takes " + what_it_takes(key));
    return std::nullopt;
  }

  // A path relative to the config file's folder; the built-in word lists
  // keep their names.
  [[nodiscard]] std::string resolved(const ConfigKey& key, std::string value) const {
    // A file in the config folder that is itself called "large" can still be reached as "./large".
    const bool built_in = key.name == "word-list" && (value == "large" || value == "short");
    // An empty value stays empty; joined to the folder, it would turn into the path of the folder
    // itself.
    if (!key.path || built_in || value.empty() || !relative(value)) {
      return value;
    }
    return folder_ + value;
  }

  std::string file_;
  std::string folder_;
  std::vector<ConfigError> errors_;
};

}  // namespace

// Gives either the whole config or a single error, never a partly read config. The steps depend on
// each other: the text is screened before toml++ sees it, and keys are read only from a file that
// parsed.
std::variant<Config, ConfigError> read_config(std::string_view text, const std::string& file) {
  Reader reader(file);
  if (const auto at = misplaced_non_ascii(text)) {
    return ConfigError{{file, at->line, at->column},
                       "a character outside ASCII stands only in a string or a comment (and "
                       "not first after a backslash that ends a line)"};
  }
  toml::parse_result parsed = toml::parse(text, file);
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    return ConfigError{reader.place(error.source()), visible(error.description())};
  }
  const toml::table& top = parsed.table();
  Config config;
  config.files.push_back(file);
  config.defaults = reader.read_layer(top, nullptr);
  // Profiles are read even when the defaults had errors, so that the error returned is the
  // earliest in the whole file and not just in its first part.
  if (const toml::node* profiles = top.get("profile")) {
    config.profiles = reader.read_profiles(*profiles);
  }
  if (auto error = reader.first_error()) {
    return std::move(*error);
  }
  return config;
}

}  // namespace passgen
