// Reads arbitrary bytes as what --site and --sites-file take from outside:
// a site name (a host, or the host of a URL), and a sites file in the
// collection's JSON format. Checks that both end, that an accepted name is
// a host name as passgen names it, that an error message shows no byte a
// terminal could act on, and that the rules of an accepted file, looked up
// with the embedded ones, all parse.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_checks.h"
#include "passgen/rules/password_rules.h"
#include "passgen/sites/host_name.h"
#include "passgen/sites/sites.h"
#include "passgen/sites/sites_file.h"

namespace {

using fuzz::check_shown;
using fuzz::fail;

void check_host(std::string_view host) {
  if (host.empty() || host.size() > passgen::longest_host) {
    fail("an accepted host is empty or too long");
  }
  for (const char c : host) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) {
      fail("an accepted host holds another character");
    }
  }
  if (std::get<std::string>(passgen::parse_host(host)) != host) {
    fail("an accepted host does not read back as itself");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto site = passgen::parse_site(text);
  if (const auto* host = std::get_if<std::string>(&site)) {
    check_host(*host);
    static_cast<void>(passgen::SiteTable().rules_for(*host));
  } else {
    check_shown(std::get<passgen::HostError>(site).message);
  }

  const auto file = passgen::read_sites_file(text);
  if (const auto* error = std::get_if<passgen::SitesFileError>(&file)) {
    check_shown(error->message);
    return 0;
  }
  passgen::SiteTable sites;
  const auto& entries = std::get<std::vector<passgen::OwnedSiteEntry>>(file);
  sites.add(entries);
  for (const passgen::OwnedSiteEntry& entry : entries) {
    check_host(entry.domain);
    for (const passgen::AppliedRules& applied : sites.rules_for(entry.domain)) {
      if (std::holds_alternative<passgen::RulesError>(passgen::parse_rules(applied.rules))) {
        fail("accepted rules do not parse");
      }
    }
  }
  return 0;
}
