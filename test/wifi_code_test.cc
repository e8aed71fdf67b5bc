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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wifi_code_text(c.network, c.password), c.expected) << c.network;
  }
}

}  // namespace
}  // namespace passgen
