// Address look-ups: registrable domains on the embedded Public Suffix List (checked against an
// independent reading of the list), IPv4 addresses in texts, and the "host" and "whois" queries
// with stub programs first on PATH: what they are given, what is never handed to them, the
// time-out and the answers with CR LF line ends.
#include "update/address_lookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/memory_strings.h"
#include "platform/pcre_regex.h"
#include "resources/resources.h"
#include "tests/support/test_support.h"

namespace {

using Texts = std::vector<std::string>;

struct DomainCase {
    const char* url;
    bool emptyIfUnlisted;
    const char* domain;
};

void PrintTo(const DomainCase& c, std::ostream* os) { *os << c.url; }

class Domain : public ::testing::TestWithParam<DomainCase> {};

TEST_P(Domain, IsTheLabelBeforeTheLongestListedSuffix) {
    EXPECT_EQ(GetDomain(GetParam().url, GetParam().emptyIfUnlisted), GetParam().domain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Domain,
    ::testing::Values(DomainCase{"a.b.co.uk", false, "b.co.uk"},
                      DomainCase{"b.co.uk", false, "b.co.uk"},
                      DomainCase{"http://user@a.b.co.uk:8080/p?q", false, "b.co.uk"},
                      DomainCase{"https://user:secret@WWW.Example.COM/", false, "example.com"},
                      DomainCase{"b.com", false, "b.com"},
                      DomainCase{"localhost", false, "localhost"},
                      DomainCase{"localhost", true, ""}, DomainCase{"co.uk", false, ".co.uk"},
                      DomainCase{"b.co.uk.", false, "uk."},
                      DomainCase{"x.y.city.kawasaki.jp", false, "city.kawasaki.jp"},
                      DomainCase{"http://example.com?q=1", false, "example.com"},
                      DomainCase{"http://example.com#top", false, "example.com"},
                      DomainCase{"http://a.com/x@b.org", false, "a.com"}));

// The list as std::getline reads it, apart from memory strings.
Texts EmbeddedListLines() {
    const EmbeddedResource* list = FindEmbeddedResource("public_suffix_list.dat");
    EXPECT_NE(list, nullptr);
    if (!list) return {};
    std::istringstream in(std::string(reinterpret_cast<const char*>(list->data), list->size));
    Texts lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(PublicSuffixList, RulesAreTheListsPlainSuffixes) {
    const Texts lines = EmbeddedListLines();
    ASSERT_EQ(lines.size(), 14238u);
    std::set<std::string> expected;
    const std::regex plain("^[\\w.-]*$");
    for (std::string line : lines) {
        for (size_t at; (at = line.find("*.")) != std::string::npos;) line.erase(at, 2);
        if (!std::regex_match(line, plain)) continue;
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        expected.insert(line);
    }
    GetDomain("example.com", false);
    std::set<std::string> rules;
    for (const auto& entry : PublicSuffixRules) rules.insert(entry.first);
    EXPECT_EQ(rules.size(), 9033u);
    EXPECT_EQ(rules, expected);
    EXPECT_TRUE(rules.count(""));
}

TEST(PublicSuffixList, MemoryStringsReadEveryLine) {
    // Cyrillic, Armenian, Hebrew and Arabic rules must not swallow their line ends.
    const Texts lines = EmbeddedListLines();
    const EmbeddedResource* list = FindEmbeddedResource("public_suffix_list.dat");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(OpenMemoryString(list->data, static_cast<int64_t>(list->size), 2), 1);
    Texts read;
    while (!EOM(list->data) && read.size() <= lines.size()) {
        read.push_back(ReadMemoryString(list->data));
    }
    CloseMemoryString(list->data);
    EXPECT_EQ(read, lines);
}

struct AddressCase {
    const char* text;
    Texts addresses;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.text; }

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, AreFoundWithoutTheirNeighbours) {
    Texts list{"left over"};
    EXPECT_EQ(ExtractIPsFromString(GetParam().text, list),
              static_cast<int64_t>(GetParam().addresses.size()));
    EXPECT_EQ(list, GetParam().addresses);
}

INSTANTIATE_TEST_SUITE_P(Cases, Addresses,
                         ::testing::Values(AddressCase{"has address 192.0.2.7 and 10.1.2.3.",
                                                       {"192.0.2.7", "10.1.2.3"}},
                                           AddressCase{"256.1.1.1 and 1.2.3", {}},
                                           AddressCase{"1.1.1.1 2.2.2.2", {"1.1.1.1"}},
                                           AddressCase{"1.1.1.1\n2.2.2.2", {"1.1.1.1", "2.2.2.2"}},
                                           AddressCase{"\xC3\xA9"
                                                       "255.0.10.99\xC3\xA9",
                                                       {"255.0.10.99"}}));

// A clock on which a whole second passes at every reading: any time budget is spent at once.
int64_t g_fastNs = 0;
int64_t SecondPerReading() { return g_fastNs += 1000000000; }

// A caller asked for every address: the time budget of the workbench's edits does not cut the
// list short, however long the search takes.
TEST(AddressesInALargeText, AreAllFoundWhateverTheTimeTaken) {
    std::string text;
    constexpr int kCount = 40000;
    for (int i = 0; i < kCount; ++i) {
        text += "host " + std::to_string(i % 250) + ".0.2." + std::to_string(i % 200) + " up\n";
    }
    tk::testing::SetRegexClock(SecondPerReading);
    Texts list;
    const int64_t found = ExtractIPsFromString(text, list);
    tk::testing::SetRegexClock(nullptr);
    EXPECT_EQ(found, kCount);
    ASSERT_EQ(list.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(list.back(), "249.0.2.199");
}

// Stub "host" and "whois" programs in a private folder first on PATH.
class LookupStubTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir();
        testsupport::PrependPath(dir_);
        unsetenv("TEKAVO_WHOIS_SERVER");
    }
    void TearDown() override {
        unsetenv("TEKAVO_WHOIS_SERVER");
        testing_hooks::SetAddressLookupTimeout(-1);
        testsupport::RemoveTree(dir_);
    }
    std::vector<Texts> Calls(const std::string& name) const {
        return testsupport::ReadStubCalls(dir_, name);
    }
    std::string dir_;
};

TEST_F(LookupStubTest, HostGetsTheDomainAsItsOnlyArgument) {
    testsupport::WriteStubProgram(dir_, "host", "echo 'example.com has address 192.0.2.7'");
    EXPECT_EQ(GetIpForUrl("http://www.example.com/x"), "192.0.2.7");
    EXPECT_EQ(Calls("host"), (std::vector<Texts>{{"example.com"}}));
}

TEST_F(LookupStubTest, OptionsAndAddressesNeverReachHost) {
    testsupport::WriteStubProgram(dir_, "host", "echo 'x has address 192.0.2.7'");
    EXPECT_EQ(GetIpForUrl("http://-t/"), "");
    EXPECT_EQ(GetIpForUrl("http://a..b/"), "");
    EXPECT_EQ(GetIpForUrl("http://a b.com/"), "");
    EXPECT_EQ(GetIpForUrl("http://192.0.2.9/"), "192.0.2.9");
    EXPECT_EQ(GetIpForUrl("http://192.0.2.9:8080/x"), "192.0.2.9");
    EXPECT_TRUE(Calls("host").empty());
}

TEST_F(LookupStubTest, HostThatHangsIsKilledAfterTheTimeOut) {
    testsupport::WriteStubProgram(dir_, "host", "exec sleep 30");
    testing_hooks::SetAddressLookupTimeout(100);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetIpForUrl("http://example.com/"), "");
    // A generous bound: far below the stub's 30 seconds, whatever the machine's load.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(Calls("host").size(), 1u);
}

TEST_F(LookupStubTest, WhoisAsksTheConfiguredServer) {
    testsupport::WriteStubProgram(dir_, "whois",
                                  "printf 'AS    | IP   | CC\\r\\n64500 | 192.0.2.7 | US\\r\\n'");
    setenv("TEKAVO_WHOIS_SERVER", "whois.example.net", 1);
    EXPECT_EQ(GetCountryForIp("192.0.2.7"), "US");
    EXPECT_EQ(Calls("whois"), (std::vector<Texts>{{"-h", "whois.example.net", " -c 192.0.2.7"}}));
}

TEST_F(LookupStubTest, WhoisRunsOnlyForAnAddressAndAServerName) {
    testsupport::WriteStubProgram(dir_, "whois", "echo 'h\n1 | 192.0.2.7 | US'");
    EXPECT_EQ(GetCountryForIp("192.0.2.7"), "");  // no server configured
    setenv("TEKAVO_WHOIS_SERVER", "-x", 1);
    EXPECT_EQ(GetCountryForIp("192.0.2.7"), "");
    setenv("TEKAVO_WHOIS_SERVER", "whois.example.net", 1);
    for (const char* ip : {"192.0.2.7\nx", "256.1.1.1", "1.2.3", "1.2.3.4.5", " 1.2.3.4", ""}) {
        EXPECT_EQ(GetCountryForIp(ip), "") << ip;
    }
    EXPECT_TRUE(Calls("whois").empty());
}

}  // namespace
