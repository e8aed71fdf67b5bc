#include "passgen/sites/sites.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "passgen/sites/host_name.h"
#include "passgen/sites/site_data.h"
#include "passgen/sites/sites_file.h"
#include "sha256.h"

namespace passgen {
namespace {

std::string read(const std::string& name) {
  std::ifstream file(std::string(PASSGEN_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SiteData, IsTheCollectionAtItsCommitCompiledIn) {
  const std::string rules = read("password-rules.json");
  const std::string groups = read("shared-credentials.json");
  // password-manager-resources at commit 96cbab7 (2026-08-22), unchanged.
  EXPECT_EQ(testing::sha256(rules),
            "0044dd3ac9d1b78dace06e3f9e93a1c3e4a726e3f44efa4b9fcf9366df9c187d");
  EXPECT_EQ(testing::sha256(groups),
            "b047bb86069cff405b52e3da8116b3dae33021f8bd4f6dcfd422a7fea2fb1a12");

  // The table built by CMake holds what the JSON parser reads from the file,
  // in byte order, every domain a host name as passgen names them.
  auto entries = std::get<std::vector<OwnedSiteEntry>>(read_sites_file(rules));
  std::ranges::sort(entries, {}, &OwnedSiteEntry::domain);
  ASSERT_EQ(embedded_site_count(), 434U);
  ASSERT_EQ(entries.size(), embedded_site_count());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SiteEntry site = embedded_site(i);
    EXPECT_EQ(site.domain, entries[i].domain);
    EXPECT_EQ(site.rules, entries[i].rules) << entries[i].domain;
    EXPECT_EQ(site.exact_domain_only, entries[i].exact_domain_only) << entries[i].domain;
    EXPECT_EQ(std::get<std::string>(parse_host(site.domain)), site.domain);
    EXPECT_TRUE(i == 0 || embedded_site(i - 1).domain < site.domain) << site.domain;
    EXPECT_EQ(embedded_site(site.domain), site);  // found by its domain
  }

  // The groups: "shared", or "from" and "to" together, in the file's order.
  const auto json = nlohmann::json::parse(groups);
  ASSERT_EQ(json.size(), 102U);
  ASSERT_EQ(embedded_group_count(), json.size());
  std::vector<std::pair<std::string, std::size_t>> members;
  for (std::size_t g = 0; g < json.size(); ++g) {
    std::vector<std::string> expected;
    for (const char* side : {"shared", "from", "to"}) {
      for (const auto& domain : json[g].value(side, nlohmann::json::array())) {
        expected.push_back(domain.get<std::string>());
        members.emplace_back(expected.back(), g);
      }
    }
    const std::vector<std::string_view> group = embedded_group(g);
    EXPECT_EQ(std::vector<std::string>(group.begin(), group.end()), expected) << g;
  }
  std::ranges::sort(members);
  ASSERT_EQ(embedded_member_count(), members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(embedded_member(i).domain, members[i].first);
    EXPECT_EQ(embedded_member(i).group, members[i].second) << members[i].first;
    EXPECT_EQ(embedded_groups_of(members[i].first),
              std::vector<std::uint16_t>{static_cast<std::uint16_t>(members[i].second)});
    EXPECT_EQ(std::get<std::string>(parse_host(members[i].first)), members[i].first);
  }
  EXPECT_FALSE(embedded_site("example.org"));
  EXPECT_TRUE(embedded_groups_of("example.org").empty());
}

// The rules that apply to a host, each as describe() gives it.
std::vector<std::string> described(const SiteTable& sites, std::string_view host) {
  std::vector<std::string> lines;
  for (const AppliedRules& applied : sites.rules_for(host)) {
    lines.push_back(describe(applied));
  }
  return lines;
}

// A site the collection does not know: the names it may have meant.
TEST(Sites, AnUnknownHostIsOfferedTheKnownNamesClosestToIt) {
  SiteTable sites;
  sites.add({{"example.org", "", false}});
  const struct {
    std::string host;
    std::vector<std::string> near;
  } cases[] = {
      {"apple", {"apple.com"}},        // the first label, under no suffix
      {"apple.co.uk", {"apple.com"}},  // or another
      {"costcoo.com", {"costco.com"}},
      {"exampel.org", {"example.org"}},             // an added entry, two edits away
      {"ba.com", {"ea.com", "ae.com", "box.com"}},  // one edit, then two; three at most
      {"github.com", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sites.near(c.host), c.near) << c.host;
  }
}

// Rules marked for their own domain alone reach no host below it, not even
// through the account that domain shares.
TEST(Sites, RulesForOneDomainAloneReachNoHostBelowItThroughItsSharedAccount) {
  SiteTable sites;
  sites.add({{"costco.ca", "maxlength: 12;", true}});
  const std::string costco_com =
      "costco.com (for signin.costco.com, shared account with costco.ca)";
  EXPECT_EQ(described(sites, "www.costco.ca"), std::vector<std::string>{costco_com});
  EXPECT_EQ(described(sites, "costco.ca"), (std::vector<std::string>{"costco.ca", costco_com}));
}

TEST(Sites, AHostTakesTheMostSpecificKeyAboveItAndThoseOfItsSharedAccounts) {
  SiteTable sites;
  sites.add({{"example.org", "allowed: digit;", false},
             {"shop.example.org", "maxlength: 12;", true},
             {"a.shop.example.org", "minlength: 9;", true}});
  const struct {
    std::string host;
    std::vector<std::string> rules;
  } cases[] = {
      {"apple.com", {"apple.com"}},
      {"www.apple.com", {"apple.com (for www.apple.com)"}},
      {"a.b.apple.com", {"apple.com (for a.b.apple.com)"}},
      {"com", {}},  // a key never serves a host above it
      {"pple.com", {}},
      {"prepaid.bankofamerica.com", {"prepaid.bankofamerica.com"}},
      {"x.prepaid.bankofamerica.com",
       {"prepaid.bankofamerica.com (for x.prepaid.bankofamerica.com)"}},
      {"www.bankofamerica.com", {"bankofamerica.com (for www.bankofamerica.com)"}},
      // Marked for their own domain alone: hosts below fall through.
      {"shop.example.org", {"shop.example.org"}},
      {"www.shop.example.org", {"example.org (for www.shop.example.org)"}},
      {"a.shop.example.org", {"a.shop.example.org"}},
      {"b.a.shop.example.org", {"example.org (for b.a.shop.example.org)"}},
      // Shared accounts, both ways of a from/to group; a member takes the
      // key above it, never one below it.
      {"costco.ca", {"costco.com (for signin.costco.com, shared account with costco.ca)"}},
      {"www.costco.ca", {"costco.com (for signin.costco.com, shared account with costco.ca)"}},
      {"signin.costco.com", {"costco.com (for signin.costco.com)"}},
      {"x.com", {"twitter.com (shared account with x.com)"}},
      {"twitter.com", {"twitter.com"}},
      {"steampowered.com", {}},
      {"store.steampowered.com", {"store.steampowered.com"}},
      {"example.net", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(described(sites, c.host), c.rules) << c.host;
  }
  // A group with a key for each member gives each once.
  const std::vector<std::string> safeway = described(sites, "safeway.com");
  EXPECT_EQ(safeway.size(), 15U);
  EXPECT_EQ(safeway.front(), "safeway.com");
  EXPECT_EQ(safeway[1], "acmemarkets.com (shared account with safeway.com)");
}

TEST(Sites, AddedEntriesReplaceTheEmbeddedOnesAndJoinTheList) {
  SiteTable sites;
  const std::size_t embedded = sites.entries().size();
  sites.add({{"apple.com", "minlength: 30;", false}, {"aaa.example", "maxlength: 9;", true}});
  sites.add({{"aaa.example", "maxlength: 10;", false}});  // a later file wins
  EXPECT_EQ(sites.find("apple.com")->rules, "minlength: 30;");
  EXPECT_EQ(sites.rules_for("www.apple.com").front().rules, "minlength: 30;");
  const SiteEntry added{"aaa.example", "maxlength: 10;", false};
  EXPECT_EQ(sites.find("aaa.example"), added);
  const std::vector<SiteEntry> all = sites.entries();
  EXPECT_EQ(all.size(), embedded + 1);
  EXPECT_TRUE(std::ranges::is_sorted(all, {}, &SiteEntry::domain));
  EXPECT_EQ(*std::ranges::find(all, std::string_view("aaa.example"), &SiteEntry::domain), added);
  EXPECT_EQ(std::ranges::count(all, std::string_view("apple.com"), &SiteEntry::domain), 1);
}

TEST(Sites, DomainsAboveAHostRunFromItUp) {
  EXPECT_EQ(domains_above("a.b.com"), (std::vector<std::string_view>{"a.b.com", "b.com", "com"}));
  EXPECT_EQ(domains_above("localhost"), std::vector<std::string_view>{"localhost"});
}

}  // namespace
}  // namespace passgen
