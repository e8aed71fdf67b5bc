#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "passgen/sites/sites.h"

namespace passgen {

// What is wrong with a sites file, in one line without its name:
// "line 3, column 14: syntax error ...", "'apple.com' is given twice".
struct SitesFileError {
  std::string message;

  bool operator==(const SitesFileError&) const = default;
};

// Reads a file in the collection's own format, a JSON object of domains,
// each {"password-rules": TEXT}, optionally with "exact-domain-match-only":
// true or false. Strict: malformed JSON, a domain that is not a host name
// or that is given twice, a member of another name or type, or rules that
// do not parse are errors. Domains come back as parse_host() gives them,
// in the order of the file.
std::variant<std::vector<OwnedSiteEntry>, SitesFileError> read_sites_file(std::string_view text);

}  // namespace passgen
