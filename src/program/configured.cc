#include "passgen/program/configured.h"

#include <algorithm>
#include <utility>

#include "passgen/config/config.h"
#include "passgen/config/config_keys.h"
#include "passgen/text/shell_words.h"

namespace passgen {

namespace {

// A length put in where the settings name none, so that settings meant to
// be completed by a LENGTH on the command line (clip = 30, say) are
// checked as they would be used.
constexpr std::string_view stand_in_length = "16";

Command failed(Command::Action action, std::string problem) {
  Command command;
  command.action = action;
  command.problem = std::move(problem);
  return command;
}

Command config_error(const ConfigError& error) {
  return failed(
      error.place.file.empty() ? Command::Action::usage_error : Command::Action::settings_error,
      error.line());
}

Command parse_words(const std::vector<std::string>& words) {
  std::vector<const char*> arguments = {"passgen"};
  for (const std::string& word : words) {
    arguments.push_back(word.c_str());
  }
  return parse_command_line(arguments);
}

// The problem with settings read alone, if any.
std::optional<std::string> problem_with(const Settings& settings) {
  Command command = parse_words(to_arguments(settings));
  if (command.action == Command::Action::usage_error) {
    return std::move(command.problem);
  }
  return std::nullopt;
}

bool has(const Settings& settings, std::string_view key) {
  return std::any_of(settings.begin(), settings.end(),
                     [key](const Setting& setting) { return setting.key == key && setting.on; });
}

const Setting* find(const Settings& settings, std::string_view key) {
  const auto at = std::find_if(settings.begin(), settings.end(),
                               [key](const Setting& setting) { return setting.key == key; });
  return at == settings.end() ? nullptr : &*at;
}

// The file's settings read as they will be used, with a stand-in length
// where they hand a password on but leave its length to the command line.
std::optional<std::string> problem_alone(Settings settings) {
  const bool sized = has(settings, "length") || has(settings, "bits") || has(settings, "site") ||
                     has(settings, "wifi");
  if (!sized && (has(settings, "clip") || has(settings, "qr"))) {
    settings.push_back({"length", {std::string(stand_in_length)}, true, {}});
  }
  return problem_with(settings);
}

std::vector<Setting> by_place(const Settings& layer) {
  std::vector<Setting> sorted = layer;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Setting& a, const Setting& b) {
    return std::pair(a.place.line, a.place.column) < std::pair(b.place.line, b.place.column);
  });
  return sorted;
}

// Each setting of the files checked alone, in the order of the files.
std::optional<ConfigError> check_each(const Config& config) {
  std::vector<const Settings*> layers = {&config.defaults};
  for (const Profile& profile : config.profiles) {
    layers.push_back(&profile.settings);
  }
  std::vector<ConfigError> errors;
  for (const Settings* layer : layers) {
    for (const Setting& setting : *layer) {
      if (setting.key == "length" || setting.key == "count") {
        continue;  // numbers whose range the file's reading checked
      }
      for (const std::string& argument : to_arguments({setting})) {
        const std::vector<const char*> words = {"passgen", argument.c_str()};
        if (auto problem = read_given_options(words).problem) {
          errors.push_back({setting.place, std::move(*problem)});
        }
      }
    }
  }
  const auto first = std::min_element(
      errors.begin(), errors.end(), [&config](const ConfigError& a, const ConfigError& b) {
        const auto file = [&config](const ConfigError& error) {
          return std::find(config.files.begin(), config.files.end(), error.place.file) -
                 config.files.begin();
        };
        return std::tuple(file(a), a.place.line, a.place.column) <
               std::tuple(file(b), b.place.line, b.place.column);
      });
  return first == errors.end() ? std::nullopt : std::optional(*first);
}

// The layers together, checked as the command line is; a problem is put
// at the setting that brings it in.
// A count, which would be read as the length without one beside it.
std::optional<ConfigError> lone_count(const Settings& flat) {
  if (const Setting* count = find(flat, "count");
      count != nullptr && !has(flat, "length") && !has(flat, "bits")) {
    return ConfigError{count->place, "'count' needs a 'length' or 'bits' beside it"};
  }
  return std::nullopt;
}

std::optional<ConfigError> check_together(const std::vector<Settings>& layers, const Place& whole) {
  const Settings flat = flatten(layers);
  if (auto error = lone_count(flat)) {
    return error;
  }
  const auto problem = problem_alone(flat);
  if (!problem) {
    return std::nullopt;
  }
  std::vector<Settings> partial;
  for (const Settings& layer : layers) {
    partial.emplace_back();
    for (const Setting& setting : by_place(layer)) {
      partial.back().push_back(setting);
      if (problem_alone(flatten(partial)) == problem) {
        return ConfigError{setting.place, *problem};
      }
    }
  }
  return ConfigError{whole, *problem};
}

// Where profile `name` starts, or the defaults' first setting.
Place place_of(const Config& config, const std::optional<std::string>& name) {
  for (const Profile& profile : config.profiles) {
    if (name && profile.name == *name) {
      return profile.place;
    }
  }
  if (!config.defaults.empty()) {
    return config.defaults.front().place;
  }
  return {config.files.empty() ? std::string() : config.files.back(), 1, 1};
}

// The command line as a layer: each option as the file would set it, the
// operands as `length` and `count`. None where the operands are more
// than those: the command line is then wrong whatever the files say.
std::optional<Settings> command_line_layer(const GivenOptions& given) {
  Settings layer;
  for (const auto& option : given.options) {
    const std::string& name = option.first;
    const std::optional<std::string>& argument = option.second;
    if (find_config_key(name) == nullptr) {
      continue;  // --profile, --no-config and the like
    }
    auto at = std::find_if(layer.begin(), layer.end(),
                           [&name](const Setting& setting) { return setting.key == name; });
    if (at != layer.end() && (name == "rules" || name == "sites-file")) {
      at->values.push_back(*argument);
    } else if (at != layer.end() && name == "exclude") {
      at->values.front() += *argument;  // -x adds to itself
    } else {
      if (at != layer.end()) {
        layer.erase(at);
      }
      Setting setting{name, {}, true, {}};
      if (argument) {
        setting.values.push_back(*argument);
      }
      layer.push_back(std::move(setting));
    }
  }
  const bool bits = find(layer, "bits") != nullptr;
  if (given.operands.size() > (bits ? 1U : 2U)) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < given.operands.size(); ++i) {
    layer.push_back({i == 0 && !bits ? "length" : "count", {given.operands[i]}, true, {}});
  }
  return layer;
}

std::vector<ProfileSummary> summaries(const Config& config) {
  std::vector<ProfileSummary> list;
  for (const Profile& profile : config.profiles) {
    auto layers = profile_layers(config, profile.name);
    const Settings flat = flatten(std::get<std::vector<Settings>>(layers));
    std::string options;
    for (const std::string& word : to_arguments(flat)) {
      if (word == "--") {
        continue;  // the operands are numbers, never taken for options
      }
      const auto equals = word.find('=');
      options.append(options.empty() ? "" : " ")
          .append(equals == std::string::npos
                      ? shell_quoted(word)
                      : word.substr(0, equals + 1) + shell_quoted(word.substr(equals + 1)));
    }
    // What is made, without where it goes: the strength is the same.
    Settings made = flat;
    std::erase_if(made, [](const Setting& setting) {
      return setting.key == "clip" || setting.key == "qr" || setting.key == "show" ||
             setting.key == "count";
    });
    list.push_back({profile.name, options, parse_words(to_arguments(made))});
  }
  return list;
}

// The files read and merged, the machine's first: none, the config, or
// the command for the problem.
std::variant<std::optional<Config>, Command> read_files(const ConfigFiles& files) {
  auto texts = files.read();
  if (auto* problem = std::get_if<std::string>(&texts)) {
    return failed(Command::Action::settings_error, std::move(*problem));
  }
  std::optional<Config> config;
  for (const ConfigText& text : std::get<std::vector<ConfigText>>(texts)) {
    auto read = read_config(text.text, text.file);
    if (const auto* error = std::get_if<ConfigError>(&read)) {
      return config_error(*error);
    }
    config = config ? merge_configs(std::move(*config), std::get<Config>(std::move(read)))
                    : std::get<Config>(std::move(read));
  }
  return config;
}

// Every key checked alone, and for --profiles the settings of each
// profile together. The layers of the profile used (or the defaults).
std::variant<std::vector<Settings>, ConfigError> checked_layers(const Config& config,
                                                                const GivenOptions& given) {
  if (auto error = check_each(config)) {
    return *error;
  }
  std::vector<std::optional<std::string>> used = {given.profile};
  if (given.list_profiles) {
    used.clear();
    for (const Profile& profile : config.profiles) {
      used.emplace_back(profile.name);
    }
  }
  std::vector<Settings> layers;
  for (const auto& name : used) {
    auto found = profile_layers(config, name);
    if (const auto* error = std::get_if<ConfigError>(&found)) {
      return *error;
    }
    layers = std::get<std::vector<Settings>>(std::move(found));
    if (given.list_profiles) {
      if (auto error = check_together(layers, place_of(config, name))) {
        return *error;
      }
    }
  }
  return layers;
}

// Whether a path is whole, on either kind of system.
bool whole_path(std::string_view path) {
  return path.starts_with('/') || path.starts_with('\\') || (path.size() >= 2 && path[1] == ':');
}

// --print-config: the settings as a table, a line an entry; a file named
// by a relative path on the command line as a whole path.
Command printed(const std::string& name, Settings settings, const std::string& folder) {
  for (Setting& setting : settings) {
    const bool file = setting.key == "word-list" || setting.key == "sites-file";
    for (std::string& value : setting.values) {
      const bool built_in = setting.key == "word-list" && (value == "large" || value == "short");
      if (file && setting.place.file.empty() && !built_in && !whole_path(value) &&
          !folder.empty()) {
        value = std::string(folder).append(folder.ends_with('/') ? "" : "/").append(value);
      }
    }
  }
  auto table = profile_table(name, settings);
  if (auto* problem = std::get_if<1>(&table)) {
    return failed(Command::Action::usage_error, std::move(*problem));
  }
  Command command;
  command.action = Command::Action::print_config;
  const std::string& text = std::get<0>(table);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    command.listing.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return command;
}

// The command line over the files' settings.
Command combined(std::span<const char* const> arguments, const GivenOptions& given,
                 const Settings& from_files, const ConfigFiles* files) {
  if (from_files.empty() && !given.print_config) {
    return parse_command_line(arguments);  // as given
  }
  const auto command_line = command_line_layer(given);
  if (!command_line) {
    return parse_command_line(arguments);  // wrong whatever the files say
  }
  const Settings settings = overlay(from_files, *command_line);
  Command command = parse_words(to_arguments(settings));
  if (command.action == Command::Action::usage_error) {
    if (!from_files.empty() &&
        parse_command_line(arguments).action != Command::Action::usage_error) {
      command.problem += " (with the config file's settings; --no-config leaves them out)";
    }
    return command;
  }
  if (given.print_config) {
    return printed(*given.print_config, settings,
                   files != nullptr ? files->current_folder() : std::string());
  }
  return command;
}

}  // namespace

Configured configure(std::span<const char* const> arguments, const ConfigFiles* files) {
  Configured result;
  const GivenOptions given = read_given_options(arguments);
  if (given.problem || given.reads_no_config) {
    result.command = parse_command_line(arguments);
    return result;
  }
  if (given.no_config && (given.profile || given.list_profiles)) {
    result.command = failed(Command::Action::usage_error,
                            std::string(given.profile ? "--profile" : "--profiles") +
                                " reads the config file, which --no-config leaves unread");
    return result;
  }
  std::optional<Config> config;
  if (files != nullptr && !given.no_config) {
    auto read = read_files(*files);
    if (auto* command = std::get_if<Command>(&read)) {
      result.command = std::move(*command);
      return result;
    }
    config = std::get<std::optional<Config>>(std::move(read));
  }
  if (given.profile && !config) {
    result.command = failed(Command::Action::usage_error,
                            "no profile '" + *given.profile + "': no config file at " +
                                (files != nullptr ? files->places() : std::string("all")));
    return result;
  }
  if (!config) {
    result.command = combined(arguments, given, {}, files);
    if (given.list_profiles) {
      result.command = Command{};
      result.command.action = Command::Action::list_profiles;  // of which there are none
    }
    return result;
  }
  auto layers = checked_layers(*config, given);
  if (const auto* error = std::get_if<ConfigError>(&layers)) {
    result.command = config_error(*error);
    return result;
  }
  if (given.list_profiles) {
    result.command.action = Command::Action::list_profiles;
    result.profiles = summaries(*config);
    return result;
  }
  const Settings from_files = flatten(std::get<std::vector<Settings>>(layers));
  if (auto error = lone_count(from_files)) {
    result.command = config_error(*error);
    return result;
  }
  if (!from_files.empty() || given.profile) {
    result.files = config->files;
    result.profile = given.profile;
  }
  result.command = combined(arguments, given, from_files, files);
  // Settings that work together with the command line are not read
  // again; where they do not, a fault of the file's own is put at its
  // place.
  if (result.command.action == Command::Action::usage_error && !from_files.empty()) {
    if (auto error = check_together(std::get<std::vector<Settings>>(layers),
                                    place_of(*config, given.profile))) {
      result.command = config_error(*error);
    }
  }
  return result;
}

}  // namespace passgen
