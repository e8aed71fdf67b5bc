#include "passgen/handoff/wifi_code.h"

#include <gtest/gtest.h>

#include <string>

namespace passgen {
namespace {

TEST(WifiCode, EscapesTheFormatsOwnCharactersInBothFields) {
  struct Case {
    std::string network;
    std::string password;
    std::string expected;
  };
  const Case cases[] = {
      {"Home", "abcDEF12", "WIFI:T:WPA;S:Home;P:abcDEF12;;"},
      {R"(a\b;c,d:e"f)", R"(1\2;3,4:5"6)", R"(WIFI:T:WPA;S:a\\b\;c\,d\:e\"f;P:1\\2\;3\,4\:5\"6;;)"},
      {"caf\xc3\xa9 net", "'!@#$%^&*()'", "WIFI:T:WPA;S:caf\xc3\xa9 net;P:'!@#$%^&*()';;"},
      {";;", "::::::::", R"(WIFI:T:WPA;S:\;\;;P:\:\:\:\:\:\:\:\:;;)"},
      // A name of hex digits alone is quoted, lest it be read as bytes;
      // the password is not (it is never 64 hex digits, a raw key).
      {"CAFE", "DEADBEEF", R"(WIFI:T:WPA;S:"CAFE";P:DEADBEEF;;)"},
      {"0123456789abcdef", "12345678", R"(WIFI:T:WPA;S:"0123456789abcdef";P:12345678;;)"},
      {"CAFEs", "12345678", "WIFI:T:WPA;S:CAFEs;P:12345678;;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wifi_code_text(c.network, c.password), c.expected) << c.network;
  }
  EXPECT_EQ(wifi_code_text("Home", "abcDEF12", true), "WIFI:T:WPA;S:Home;P:abcDEF12;H:true;;");
}

}  // namespace
}  // namespace passgen
