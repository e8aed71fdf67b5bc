/*
 * Finds the password rules that a host must follow. find() looks up one exact domain, entry_for()
 * climbs from a host to the nearest domain whose entry applies, and rules_for() adds the entries
 * of sites that share an account. Entries given to add() win over embedded ones of the same
 * domain, while groups come from the embedded data alone. Domains are compared byte by byte, so
 * hosts and added domains must already have the form that parse_host() gives.
 */
#include "passgen/sites/sites.h"

#include <algorithm>

namespace passgen {

std::string describe(const AppliedRules& applied) {
  std::string why;
  if (applied.serves != applied.domain) {
    why = "for " + applied.serves;
  }
  if (!applied.shared_with.empty()) {
    why += (why.empty() ? "" : ", ") + std::string("shared account with ") + applied.shared_with;
  }
  return applied.domain + (why.empty() ? "" : " (" + why + ")");
}

namespace {

// The Levenshtein distance between `a` and `b`, or `most` + 1 where it is
// larger than `most`.
std::size_t edits(std::string_view a, std::string_view b, std::size_t most) {
  // Each edit changes the length by at most one, so the difference in length is a lower bound on
  // the distance.
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > most) {
    return most + 1;
  }
  // One row of the usual table is enough: before pass i, row[j] is the distance from the first i -
  // 1 characters of `a` to the first j of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // `diagonal` holds the previous row's value at j - 1, which row[j - 1] has already lost. For
    // "ab" and "b" the row goes from 0 1 to 1 1 to 2 1, so the distance is 1.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return std::min(row[b.size()], most + 1);
}

// Without a dot, find() gives npos and the whole host is the label.
std::string_view first_label(std::string_view host) { return host.substr(0, host.find('.')); }

}  // namespace

// The results are views into `host`, so its characters must outlive them. An empty host gives
// none.
std::vector<std::string_view> domains_above(std::string_view host) {
  std::vector<std::string_view> domains;
  for (std::size_t start = 0; start < host.size();) {
    domains.push_back(host.substr(start));
    const std::size_t dot = host.find('.', start);
    start = dot == std::string_view::npos ? host.size() : dot + 1;
  }
  return domains;
}

void SiteTable::add(const std::vector<OwnedSiteEntry>& entries) {
  for (const OwnedSiteEntry& entry : entries) {
    // Where `entries` names a domain twice, the later one stays.
    added_.insert_or_assign(entry.domain, entry);
  }
}

std::optional<SiteEntry> SiteTable::find(std::string_view domain) const {
  if (const auto added = added_.find(domain); added != added_.end()) {
    // The views point into the strings held by `added_`, so they must not be used after add()
    // replaces this entry.
    return SiteEntry{added->second.domain, added->second.rules, added->second.exact_domain_only};
  }
  return embedded_site(domain);
}

std::optional<SiteEntry> SiteTable::entry_for(std::string_view host) const {
  for (const std::string_view domain : domains_above(host)) {
    const std::optional<SiteEntry> entry = find(domain);
    // An exact-only entry counts for its own domain alone. For "a.b.com" with such an entry at
    // "b.com", the climb goes on to "com".
    if (entry && (domain == host || !entry->exact_domain_only)) {
      return entry;
    }
  }
  return std::nullopt;
}

std::vector<AppliedRules> SiteTable::rules_for(std::string_view host) const {
  std::vector<AppliedRules> applied;
  // Adds the entry that applies to `serves`, unless one filed under the same domain is there
  // already. The first to arrive stays, so the host's own lookup must run before the groups for
  // its entry to be listed without `shared_with`.
  const auto apply = [&](std::string_view serves, std::string_view shared_with) {
    const std::optional<SiteEntry> entry = entry_for(serves);
    if (entry &&
        std::ranges::find(applied, entry->domain, &AppliedRules::domain) == applied.end()) {
      applied.push_back({std::string(entry->domain), std::string(entry->rules), std::string(serves),
                         std::string(shared_with)});
    }
  };
  apply(host, "");
  std::vector<std::uint16_t> groups;
  for (const std::string_view domain : domains_above(host)) {
    for (const std::uint16_t group : embedded_groups_of(domain)) {
      // A host and a domain above it may be in the same group, which is then gone through once,
      // for the more specific of the two.
      if (std::ranges::find(groups, group) != groups.end()) {
        continue;
      }
      groups.push_back(group);
      // The member the host falls under brings its rules through the
      // lookup above, which honours exact-domain-match-only; through the
      // group it would bring them anyway, as an account shared with itself.
      for (const std::string_view other : embedded_group(group)) {
        if (other != host && other != domain) {
          apply(other, domain);
        }
      }
    }
  }
  return applied;
}

std::vector<std::string> SiteTable::near(std::string_view host) const {
  constexpr std::size_t most_edits = 2;
  constexpr std::size_t most_names = 3;
  std::vector<std::pair<std::size_t, std::string>> close;  // edits, domain
  for (const SiteEntry& entry : entries()) {
    // The limit is the sum of both lengths, which no distance exceeds, so the result is exact.
    // Names kept for their first label need that to be ranked: "apple" is 4 edits from
    // "apple.com", beyond `most_edits`.
    const std::size_t distance = edits(host, entry.domain, host.size() + entry.domain.size());
    if (distance <= most_edits || first_label(entry.domain) == first_label(host)) {
      close.emplace_back(distance, entry.domain);
    }
  }
  // Pairs sort by distance first, then by domain, so ties come out in byte order.
  std::sort(close.begin(), close.end());
  std::vector<std::string> names;
  for (std::size_t i = 0; i < close.size() && i < most_names; ++i) {
    names.push_back(std::move(close[i].second));
  }
  return names;
}

std::vector<SiteTable::SharedHost> SiteTable::shared_hosts() const {
  std::vector<SharedHost> hosts;
  const std::size_t count = embedded_member_count();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view host = embedded_member(i).domain;
    // Members come in byte order, so the repeats of a host are adjacent and comparing with the
    // last one listed is enough. find() looks for an exact entry, so a host covered only by a
    // domain above it is still listed.
    if (find(host) || (!hosts.empty() && hosts.back().host == host)) {
      continue;  // listed as an entry, or a member of several groups
    }
    SharedHost shared{std::string(host), {}};
    for (const AppliedRules& applied : rules_for(host)) {
      shared.rules_of.push_back(applied.domain);
    }
    if (!shared.rules_of.empty()) {
      hosts.push_back(std::move(shared));
    }
  }
  return hosts;
}

std::vector<SiteEntry> SiteTable::entries() const {
  std::vector<SiteEntry> all;
  const std::size_t count = embedded_site_count();
  std::size_t embedded = 0;
  // Merges two lists sorted in the same byte order. With a.com and c.com embedded and b.com and
  // c.com added, the result is a.com, b.com and the added c.com; the embedded c.com is stepped
  // over.
  for (const auto& [domain, added] : added_) {
    for (; embedded < count && embedded_site(embedded).domain < domain; ++embedded) {
      all.push_back(embedded_site(embedded));
    }
    if (embedded < count && embedded_site(embedded).domain == domain) {
      ++embedded;  // replaced
    }
    all.push_back({added.domain, added.rules, added.exact_domain_only});
  }
  // What is left sorts after the last added domain; with nothing added, this copies the whole
  // embedded list.
  for (; embedded < count; ++embedded) {
    all.push_back(embedded_site(embedded));
  }
  return all;
}

}  // namespace passgen
