/*
 * Checks how TOML text becomes settings, and how those settings are combined and turned back into
 * text. Most tests compare results through the compact string that shown builds, so one expected
 * literal pins keys, order, values and switches together. The tests follow the path from parsing,
 * through merging a machine's file with a user's and stacking a profile on what it extends, to
 * flattening the stack; from there they check the command-line arguments and a profile printed
 * back as TOML. The last test covers the standard conversions of doubles instead.
 */
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "passgen/config/config.h"

namespace passgen {

// GoogleTest finds this by argument-dependent lookup when a Place comparison fails, so it has to
// stay in the namespace passgen; inside the unnamed namespace below it would not be found, and
// failures would show raw bytes instead of file:line:column.
void PrintTo(const Place& place, std::ostream* out) {
  *out << place.file << ":" << place.line << ":" << place.column;
}

namespace {

// Parses text that is expected to be valid. The file name matters as well as the text, since
// places carry it and relative paths in the settings are resolved against its folder.
Config read(const std::string& text,
            const std::string& file = "/home/u/.config/passgen/config.toml") {
  auto config = read_config(text, file);
  if (const auto* error = std::get_if<ConfigError>(&config)) {
    ADD_FAILURE() << error->line();
    // ADD_FAILURE does not stop the test, so the caller goes on with an empty Config. That is why
    // the tests check the number of profiles before they index them.
    return {};
  }
  return std::get<Config>(config);
}

// A setting as the tests compare them: its key, values and switch.
std::string shown(const Settings& settings) {
  std::string text;
  for (const Setting& setting : settings) {
    // Spaces part the settings, an exclamation mark stands for one switched off, and each value
    // follows its own equals sign: a setting with two values reads rules=a=b.
    text.append(text.empty() ? "" : " ").append(setting.on ? "" : "!").append(setting.key);
    for (const std::string& value : setting.values) {
      text.append("=").append(value);
    }
  }
  return text;
}

Settings layer(std::vector<Setting> settings) { return settings; }

TEST(ConfigFile, KeysBecomeSettingsInTheTablesOrderWithTheirPlaces) {
  const Config config = read(
      "# defaults\n"
      "exclude = \"0O\"\n"
      "symbols = true\n"
      "\n"
      "[profile.admin]\n"
      "length = 20\n"
      "rules = [\"minlength: 16\", \"required: upper\"]\n"
      "clip = 30\n"
      "\n"
      "[profile.pin]\n"
      "extends = \"admin\"\n"
      "symbols = false\n"
      "word-list = \"short\"\n"
      "sites-file = \"more.json\"\n");
  // The text gives exclude before symbols, yet symbols comes first here, because settings follow
  // the order of the program's own table and not that of the file.
  EXPECT_EQ(shown(config.defaults), "symbols exclude=0O");
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // more macro arguments.
  EXPECT_EQ(config.defaults[0].place, (Place{"/home/u/.config/passgen/config.toml", 3, 1}));
  ASSERT_EQ(config.profiles.size(), 2U);
  EXPECT_EQ(config.profiles[0].name, "admin");
  EXPECT_EQ(shown(config.profiles[0].settings),
            "rules=minlength: 16=required: upper clip=30 length=20");
  EXPECT_EQ(config.profiles[0].place.line, 5);
  // The parent's name is held apart from the settings, with its own place, so extends does not
  // appear in the string compared below.
  EXPECT_EQ(config.profiles[1].extends, "admin");
  EXPECT_EQ(config.profiles[1].extends_place.line, 11);
  // Built-in word lists keep their names; a file is found from the
  // config file's folder.
  EXPECT_EQ(shown(config.profiles[1].settings),
            "!symbols word-list=short sites-file=/home/u/.config/passgen/more.json");
}

TEST(ConfigFile, EveryFaultIsPutAtItsLineAndColumn) {
  const struct {
    std::string text;
    std::int64_t line;
    std::int64_t column;
    std::string message;
  } cases[] = {
      {"symbol = true\n", 1, 1, "unknown key 'symbol'; did you mean 'symbols'?"},
      {"[profile.a]\nextend = \"b\"\n", 2, 1, "unknown key 'extend'; did you mean 'extends'?"},
      {"length = 16\n", 1, 1, "'length' belongs in a profile"},
      {"clip = 30\n", 1, 1, "'clip' belongs in a profile"},
      {"symbols = 3\n", 1, 11, "'symbols' takes true, false or a string"},
      {"words = \"yes\"\n", 1, 9, "'words' takes true or false"},
      {"[profile.a]\nlength = 0\n", 2, 10, "'length' takes a whole number from 1 to 2147483647"},
      {"[profile.a]\nlength = 2147483648\n", 2, 10, "from 1 to 2147483647"},
      {"[profile.a]\nclip = -1\n", 2, 8, "'clip' takes true, false or a whole number from 0"},
      {"rules = [\"a\", 3]\n", 1, 9, "'rules' takes a string or an array of strings"},
      {"rules = []\n", 1, 9, "'rules' takes a string or an array of strings"},
      {"[profile.a]\nextends = 1\n", 2, 11, "'extends' takes the name of a profile"},
      {"profile = 1\n", 1, 11, "'profile' holds the profiles"},
      {"[profile]\na = 1\n", 2, 1, "profile 'a' must be a table"},
      {"[profile.\"a b\"]\n", 1, 10, "invalid profile name 'a b'"},
      {"[profile.a]\nlength = 1.5\n", 2, 10, "'length' takes a whole number"},
      {"[profile.a]\nclip = 3e1\n", 2, 8, "'clip' takes true, false or a whole number"},
      // Outside strings and comments, a character beyond ASCII is refused
      // before the parser meets it.
      {"\xc3\xa9 = 1\n", 1, 1, "a character outside ASCII stands only in a string"},
      {"[profile.a]\nlength = 1\xef\xb4\xbf\n", 2, 11, "a character outside ASCII"},
      {"# \xc3\xa9\n[profile.\xc3\xa9]\n", 2, 10, "a character outside ASCII"},
      {"a = \"\xc3\xa9\" # \xc3\xa9\n\xc3\xa9", 2, 1, "a character outside ASCII"},
      {"a = '''\xc3\xa9'''''\n\xc3\xa9", 2, 1, "a character outside ASCII"},
      {"a = \"\"\"\\\n  \xc3\xa9\"\"\"\n", 2, 3, "a character outside ASCII"},
      {"a = \"\"\"\\\"\xc3\xa9\"\"\"\nb = [1,\xc3\xa9]\n", 2, 8, "a character outside ASCII"},
      // A quote inside a value opens no string: the parser reads on.
      {"a = 16_'77\xd0\x8d'\n", 1, 11, "a character outside ASCII"},
      {"[profile.'\xc3\xa9']\n", 1, 11, "a character outside ASCII"},
      {"symbols = tru\n", 1, 14, ""},  // the parser's own words
      {"x = \"\xff\"\n", 1, 5, ""},
      // The first in the file, whatever the order of the keys.
      {"zz = 1\nsymbol = 2\n", 1, 1, "unknown key 'zz'"},
      {"[profile.b]\nlength = 0\n[profile.a]\nlength = 0\n", 2, 10, "'length' takes"},
  };
  for (const auto& c : cases) {
    auto config = read_config(c.text, "c.toml");
    // A text that parses without error ends the whole test here, since the std::get below would
    // otherwise throw; the cases after it are then not run.
    ASSERT_TRUE(std::holds_alternative<ConfigError>(config)) << c.text;
    const ConfigError& error = std::get<ConfigError>(config);
    EXPECT_EQ(error.place, (Place{"c.toml", c.line, c.column})) << c.text << error.line();
    // A search and not an equality, so a case may give only the part of the message that matters
    // to it, such as the range.
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << error.line();
    EXPECT_TRUE(error.line().starts_with("c.toml:" + std::to_string(c.line) + ":" +
                                         std::to_string(c.column) + ": "));
  }
}

TEST(ConfigFile, CharactersBeyondAsciiStandInStringsAndComments) {
  const Config config = read(
      "# R\xc3\xa9glages\n"
      "[profile.a]\n"
      "wifi = \"Caf\xc3\xa9 \xe2\x98\x95\"  # \xc3\xa0 la maison\n"
      "separator = '''\xc2\xb7'''\n",
      "c.toml");
  ASSERT_EQ(config.profiles.size(), 1U);
  // Index 1 is wifi although the text gives it first: separator precedes it in the table's order.
  EXPECT_EQ(config.profiles[0].settings[1].values[0], "Caf\xc3\xa9 \xe2\x98\x95");
  // A quoted key may hold any character; an unknown one is refused as such.
  EXPECT_EQ(std::get<ConfigError>(read_config("\"cl\xc3\xa9\" = 1\n", "c.toml")).message,
            "unknown key 'cl\xc3\xa9'");
}

TEST(ConfigFile, TheUsersFileWinsKeyByKeyAndReplacesAProfileWhole) {
  const Config machine = read(
      "symbols = true\nexclude = \"0O\"\n[profile.a]\nlength = 9\nclip = 5\n"
      "[profile.m]\nlength = 7\n",
      "/etc/passgen/config.toml");
  const Config user = read("exclude = \"l1\"\nverbose = true\n[profile.a]\nlength = 12\n");
  const Config both = merge_configs(machine, user);
  // The user's exclude replaces the machine's, symbols survives because the user's file does not
  // name it, and verbose is added.
  EXPECT_EQ(shown(both.defaults), "symbols exclude=l1 verbose");
  ASSERT_EQ(both.profiles.size(), 2U);
  // Profiles found only in the machine's file come before the user's, so m precedes a here even
  // though it was written after it.
  EXPECT_EQ(both.profiles[0].name, "m");
  EXPECT_EQ(both.profiles[1].name, "a");
  // The machine's profile a also had clip = 5. Its absence here shows that a profile of the same
  // name is replaced and not merged.
  EXPECT_EQ(shown(both.profiles[1].settings), "length=12");
  EXPECT_EQ(both.files.size(), 2U);
}

TEST(ConfigFile, AProfileStandsOnTheDefaultsAndWhatItExtends) {
  // The loop and the unknown parent do not make reading fail; they are reported only when
  // profile_layers follows the chain of the profile asked for.
  const Config config = read(
      "symbols = true\n"
      "[profile.base]\nlength = 20\n"
      "[profile.mid]\nextends = \"base\"\ncount = 2\n"
      "[profile.top]\nextends = \"mid\"\nlength = 30\n"
      "[profile.loop1]\nextends = \"loop2\"\n"
      "[profile.loop2]\nextends = \"loop1\"\n"
      "[profile.lost]\nextends = \"nowhere\"\n");
  // The layers run from the lowest to the highest: defaults, base, mid, top. Flattening lets later
  // ones win, so length goes from 20 to 30 while count = 2 from mid is kept.
  const auto layers = std::get<std::vector<Settings>>(profile_layers(config, "top"));
  ASSERT_EQ(layers.size(), 4U);
  EXPECT_EQ(shown(layers[0]), "symbols");
  EXPECT_EQ(shown(layers[1]), "length=20");
  EXPECT_EQ(shown(layers[3]), "length=30");
  EXPECT_EQ(shown(flatten(layers)), "symbols length=30 count=2");
  // Without a profile name the defaults are the only layer.
  EXPECT_EQ(std::get<std::vector<Settings>>(profile_layers(config, std::nullopt)).size(), 1U);

  const struct {
    std::string name;
    std::int64_t line;
    std::string message;
  } faults[] = {
      {"loop1", 13, "profile 'loop2' extends 'loop1', which comes back to it"},
      {"lost", 15, "'extends' names unknown profile 'nowhere'"},
      {"tpo", 0, "unknown profile 'tpo'; did you mean 'top'?"},
      {"zzzzzz", 0, "unknown profile 'zzzzzz'"},
  };
  for (const auto& fault : faults) {
    const auto error = std::get<ConfigError>(profile_layers(config, fault.name));
    EXPECT_EQ(error.place.line, fault.line) << fault.name;
    EXPECT_EQ(error.message, fault.message);
  }
}

TEST(ConfigFile, ALayerOverridesKeyByKeyAndAnotherKindDropsWhatShapedTheOld) {
  const Setting words{"words", {}, true, {}};
  const Setting pronounceable{"pronounceable", {}, true, {}};
  const Setting symbols{"symbols", {}, true, {}};
  const Setting set{"symbols", {"#$"}, true, {}};
  const Setting exclude{"exclude", {"0O"}, true, {}};
  const Setting short_list{"word-list", {"short"}, true, {}};
  const Setting title{"case", {"title"}, true, {}};
  const Setting length{"length", {"20"}, true, {}};
  const Setting bits{"bits", {"100"}, true, {}};
  const Setting separator{"separator", {"."}, true, {}};
  const Setting separators{"separator-set", {".-"}, true, {}};
  const Setting verbose{"verbose", {}, true, {}};
  const Setting no_symbols{"symbols", {}, false, {}};
  const Setting no_words{"words", {}, false, {}};
  // Words, pronounceable and symbols select different kinds of password. When the upper layer
  // brings another kind, symbols and exclude go but verbose and length stay. Switching words off
  // drops word-list too. If the upper layer names words again beside symbols, the kind is
  // unchanged and word-list stays.
  const struct {
    Settings below;
    Settings above;
    std::string expected;
  } cases[] = {
      {{symbols, exclude}, {set}, "symbols=#$ exclude=0O"},
      {{symbols, verbose}, {no_symbols}, "!symbols verbose"},
      // Another kind: what shaped the one beneath goes, the rest stays.
      {{symbols, exclude, verbose, length}, {words}, "words verbose length=20"},
      {{words, short_list, title, separator}, {pronounceable}, "pronounceable"},
      {{words, short_list}, {symbols}, "symbols"},
      {{words, short_list}, {no_words}, "!words"},
      // The same kind, or none: key by key.
      {{words, short_list}, {title}, "words word-list=short case=title"},
      {{words, short_list}, {words, symbols}, "symbols words word-list=short"},
      // Rivals replace each other.
      {{length}, {bits}, "bits=100"},
      {{bits, verbose}, {length}, "verbose length=20"},
      {{words, separator}, {separators}, "words separator-set=.-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(overlay(c.below, c.above)), c.expected)
        << shown(c.below) << " under " << shown(c.above);
  }
  // A setting that only shapes a kind is enough to tell it: exclude alone means characters, while
  // verbose and length say nothing about the kind.
  EXPECT_EQ(kind_of(layer({exclude})), Kind::characters);
  EXPECT_EQ(kind_of(layer({verbose, length})), Kind::none);
}

TEST(ConfigFile, SettingsBecomeArgumentsWithTheOperandsLast) {
  // The length of -5 is there to show why the separator is needed: without the two dashes before
  // it, it would look like an option.
  const Settings settings = {
      {"symbols", {}, true, {}},       {"rules", {"minlength: 9", "required: digit"}, true, {}},
      {"no-ambiguous", {}, false, {}}, {"clip", {}, true, {}},
      {"length", {"-5"}, true, {}},    {"count", {"3"}, true, {}}};
  // The switched-off no-ambiguous yields no argument, a setting with two values repeats its
  // option, and length and count lose their names, so their order is what tells them apart.
  EXPECT_EQ(to_arguments(settings),
            (std::vector<std::string>{"--symbols", "--rules=minlength: 9",
                                      "--rules=required: digit", "--clip", "--", "-5", "3"}));
  // With no operands there is no lone separator either.
  EXPECT_TRUE(to_arguments({}).empty());
}

TEST(ConfigFile, APrintedProfileReadsBackAsTheSameSettings) {
  // These values need care in TOML: a quote, a backslash, a tab and the control character 7F must
  // be escaped, and clip and length must be written as numbers, because the reader refuses them as
  // strings. The list is in the table's order, as the reader returns it.
  const Settings settings = {
      {"symbols", {"\"\\#"}, true, {}},
      {"no-ambiguous", {}, false, {}},
      {"rules", {"a", "b"}, true, {}},
      {"separator", {"\t\x7f"}, true, {}},
      {"site", {"bank.example"}, true, {}},
      {"wifi", {"Café ☕"}, true, {}},
      {"clip", {"0"}, true, {}},
      {"qr", {}, true, {}},
      {"length", {"12"}, true, {}},
  };
  const auto table = profile_table("mine", settings);
  // The first alternative is the printed text and the second the reason for refusal. The streamed
  // std::get runs only if the assertion fails, so it does not throw on success.
  ASSERT_EQ(table.index(), 0U) << std::get<1>(table);
  const Config config = read(std::get<0>(table), "/c.toml");
  ASSERT_EQ(config.profiles.size(), 1U);
  EXPECT_EQ(config.profiles[0].name, "mine");
  EXPECT_EQ(shown(config.profiles[0].settings), shown(settings));

  // The byte FF cannot occur in UTF-8, so the profile is refused, and the message names the
  // setting.
  const auto refused = profile_table("mine", {{"wifi", {"\xff"}, true, {}}});
  ASSERT_EQ(refused.index(), 1U);
  EXPECT_EQ(std::get<1>(refused),
            "the value of wifi is not UTF-8, which a config file cannot hold");
}

// The parser's conversions of doubles, which the build sends to the C
// library's (float_conversion.cc): the same results as the standard ones
// in the C locale.
TEST(ConfigFile, FloatsAreConvertedAsTheStandardConvertsThem) {
  const struct {
    std::string text;
    double value;
    std::errc error;
    std::size_t used;
  } cases[] = {
      {"2.5", 2.5, std::errc{}, 3},
      {"1e3", 1000, std::errc{}, 3},
      {"-0.125e-2", -0.00125, std::errc{}, 9},
      {"7.5x", 7.5, std::errc{}, 3},
      {"1e999", 0, std::errc::result_out_of_range, 5},
      {"x", 0, std::errc::invalid_argument, 0},
  };
  for (const auto& c : cases) {
    // On an error std::from_chars leaves its output untouched, so the 0 expected for 1e999 and x
    // is this starting value. The end pointer still tells them apart: 5 characters are used for
    // the number out of range, none where no number begins.
    double value = 0;
    const auto result = std::from_chars(c.text.data(), c.text.data() + c.text.size(), value);
    EXPECT_EQ(result.ec, c.error) << c.text;
    EXPECT_EQ(result.ptr - c.text.data(), static_cast<std::ptrdiff_t>(c.used)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  std::array<char, 32> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size(), 2.5);
  // std::to_chars writes no terminating null, so the string is built from the returned end
  // pointer.
  EXPECT_EQ(std::string(text.data(), written.ptr), "2.5");
  // The shortest form of 0.1 takes three characters, one more than the two offered.
  EXPECT_EQ(std::to_chars(text.data(), text.data() + 2, 0.1).ec, std::errc::value_too_large);
}

}  // namespace
}  // namespace passgen
