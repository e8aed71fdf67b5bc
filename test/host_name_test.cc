#include "passgen/sites/host_name.h"

#include <gtest/gtest.h>

#include <string>

namespace passgen {
namespace {

std::string outcome(const std::variant<std::string, HostError>& result) {
  if (const auto* error = std::get_if<HostError>(&result)) {
    return "error: " + error->message;
  }
  return std::get<std::string>(result);
}

TEST(HostName, SitesAreNamedByTheirHostLowerCasedWithoutTheRootDot) {
  const std::string label63(63, 'a');
  // Three labels of 63 and one of 61, with dots: 253 characters.
  const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  const struct {
    std::string text;
    std::string host;
  } cases[] = {
      {"apple.com", "apple.com"},
      {"Apple.COM", "apple.com"},
      {"apple.com.", "apple.com"},
      {"localhost", "localhost"},
      {"192.168.0.1", "192.168.0.1"},  // an address is a host like any other
      {"xn--bcher-kva.de", "xn--bcher-kva.de"},
      {"a-b.c-d.e", "a-b.c-d.e"},
      {label63 + ".com", label63 + ".com"},
      {longest, longest},
      {longest + ".", longest},
      // URLs: only the host counts.
      {"https://accounts.google.com/signin", "accounts.google.com"},
      {"http://user@Example.COM:8080/x?y#z", "example.com"},
      {"http://user:pass@word@apple.com", "apple.com"},
      {"https://apple.com", "apple.com"},
      {"https://apple.com.:443", "apple.com"},
      {"https://apple.com?q=a/b", "apple.com"},
      {"https://apple.com#top", "apple.com"},
      {"git+ssh://apple.com/", "apple.com"},
      // A backslash is a slash to a browser in http(s) URLs.
      {"https://evil.com\\@apple.com/", "evil.com"},
      {"HTTP://evil.com\\x", "evil.com"},
      {"https://apple.com:0/", "apple.com"},
      {"https://apple.com:000065535/", "apple.com"},
      {"https://apple.com:/", "apple.com"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(parse_site(c.text)), c.host) << c.text;
  }
}

TEST(HostName, AnythingElseIsRefusedWithItsReason) {
  const std::string label63(63, 'a');
  const std::string label64(64, 'a');
  // Valid labels, 254 characters.
  const std::string too_long = label63 + "." + label63 + "." + label63 + "." + std::string(62, 'b');
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "an empty name"},
      {".", "an empty name"},
      {"apple..com", "an empty label (a '.' first or two in a row)"},
      {".apple.com", "an empty label (a '.' first or two in a row)"},
      {"apple.com..", "an empty label (a '.' first or two in a row)"},
      {"apple com", "a blank is not allowed in a host name"},
      {"apple.com/x",
       "'/' is not allowed in a host name; give a URL with its scheme (https://...) or the host "
       "alone"},
      {"user@apple.com",
       "'@' is not allowed in a host name; give a URL with its scheme (https://...) or the host "
       "alone"},
      {"apple.com:443",
       "':' is not allowed in a host name; give a URL with its scheme (https://...) or the host "
       "alone"},
      {"apple_store.com", "'_' is not allowed in a host name: letters, digits, '-' and '.' only"},
      {"app%6ce.com", "percent escapes are not allowed in a host name"},
      {"b\xC3\xBC"
       "cher.de",
       "a name that is not ASCII must be given in its ASCII form (xn--...)"},
      {"apple\x1b.com", "a control character is not allowed in a host name"},
      {"-apple.com", "a label starts or ends with '-'"},
      {"apple-.com", "a label starts or ends with '-'"},
      {label64 + ".com", "a label longer than 63 characters"},
      {too_long, "longer than 253 characters"},
      {"http://[::1]/", "an IPv6 address names no site"},
      {"http://", "an empty name"},
      {"https://apple.com:http/", "the port must be a number from 0 to 65535"},
      {"https://apple.com:65536/", "the port must be a number from 0 to 65535"},
      {"https://apple.com:99999999999999999999/", "the port must be a number from 0 to 65535"},
      {"://apple.com", "a URL starts with a scheme such as https://"},
      {"1http://apple.com", "a URL starts with a scheme such as https://"},
      {"https://app le.com", "a blank is not allowed in a host name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(parse_site(c.text)), "error: " + c.error) << c.text;
  }
  // A bare host, as sites files use, takes no URL.
  EXPECT_EQ(outcome(parse_host("https://apple.com")),
            "error: ':' is not allowed in a host name; give a URL with its scheme (https://...) "
            "or the host alone");
}

}  // namespace
}  // namespace passgen
