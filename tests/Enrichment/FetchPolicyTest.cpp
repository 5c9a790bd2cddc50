/*
 * Checks which addresses and URLs a fetch policy lets through in its production, loopback and off
 * modes, and how the mode is read from the environment. Tables of literals drive most of it: one
 * judges parsed IP addresses, one judges whole URLs without resolving names, and one maps variable
 * values to modes. The environment variable is shared by the whole test process, so the tests that
 * change it save the earlier value first and write it back afterwards.
 */
#include <gtest/gtest.h>

#include "Enrichment/FetchPolicy.h"

namespace {

using Mode = FetchPolicy::Mode;

// One expected verdict serves two checks, because production mode must allow exactly the addresses
// that count as public.
struct AddressCase {
    const char* address;
    bool isPublic;
};

// Readable in test output, instead of the bytes of the case.
void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.address;
}

class PublicAddressTest : public ::testing::TestWithParam<AddressCase> {};

// The assertion on parsing comes first because the following lines dereference the optional; a
// literal that does not parse ends the case there.
TEST_P(PublicAddressTest, JudgesAddress)
{
    const auto address = FetchPolicy::Address::fromLiteral(QString::fromLatin1(GetParam().address));
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(FetchPolicy::isPublicAddress(*address), GetParam().isPublic);
    EXPECT_EQ(FetchPolicy(Mode::production).allowsAddress(*address), GetParam().isPublic);
}

INSTANTIATE_TEST_SUITE_P(Addresses, PublicAddressTest,
                         ::testing::Values(AddressCase{"8.8.8.8", true}, AddressCase{"93.184.216.34", true},
                                           AddressCase{"0.0.0.0", false}, AddressCase{"0.1.2.3", false},
                                           AddressCase{"10.1.2.3", false}, AddressCase{"100.64.0.1", false},
                                           AddressCase{"100.128.0.1", true}, AddressCase{"127.0.0.1", false},
                                           AddressCase{"127.255.0.9", false}, AddressCase{"169.254.169.254", false},
                                           AddressCase{"172.16.0.1", false}, AddressCase{"172.31.255.255", false},
                                           AddressCase{"172.32.0.1", true}, AddressCase{"192.168.1.1", false},
                                           AddressCase{"224.0.0.251", false}, AddressCase{"239.255.255.250", false},
                                           AddressCase{"240.0.0.1", false}, AddressCase{"255.255.255.255", false},
                                           AddressCase{"::", false}, AddressCase{"::1", false},
                                           AddressCase{"fc00::1", false}, AddressCase{"fd12:3456::1", false},
                                           AddressCase{"fe80::1", false}, AddressCase{"febf::1", false},
                                           AddressCase{"fec0::1", false}, AddressCase{"feff::1", false},
                                           AddressCase{"ff02::1", false},
                                           AddressCase{"192.0.0.8", false}, AddressCase{"192.0.2.1", false},
                                           AddressCase{"192.0.3.1", true}, AddressCase{"198.18.0.1", false},
                                           AddressCase{"198.19.255.255", false}, AddressCase{"198.20.0.1", true},
                                           AddressCase{"198.51.100.7", false}, AddressCase{"203.0.113.9", false},
                                           AddressCase{"::127.0.0.1", false}, AddressCase{"::10.0.0.1", false},
                                           AddressCase{"::8.8.8.8", true},
                                           AddressCase{"64:ff9b::7f00:1", false}, AddressCase{"64:ff9b::a9fe:a9fe", false},
                                           AddressCase{"64:ff9b::808:808", true},
                                           AddressCase{"2002:7f00:1::", false}, AddressCase{"2002:c0a8:101::1", false},
                                           AddressCase{"2002:808:808::1", true},
                                           AddressCase{"2001:db8::1", false}, AddressCase{"2001:db9::1", true},
                                           AddressCase{"100::1", false}, AddressCase{"100:0:0:1::1", true},
                                           AddressCase{"::ffff:127.0.0.1", false}, AddressCase{"::ffff:10.0.0.1", false},
                                           AddressCase{"::ffff:8.8.8.8", true}, AddressCase{"2001:4860:4860::8888", true}));

// Expected answers for the production and loopback modes. Off has no column because it must refuse
// every URL in the table.
struct RequestCase {
    const char* url;
    bool production;
    bool loopback;
};

// Readable in test output, instead of the bytes of the case.
void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.url;
}

class AllowsRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(AllowsRequestTest, JudgesAddressBeforeAnyLookup)
{
    const QUrl url(QString::fromLatin1(GetParam().url));
    EXPECT_EQ(FetchPolicy(Mode::production).allowsRequest(url), GetParam().production) << GetParam().url;
    EXPECT_EQ(FetchPolicy(Mode::loopback).allowsRequest(url), GetParam().loopback) << GetParam().url;
    EXPECT_FALSE(FetchPolicy(Mode::off).allowsRequest(url)) << GetParam().url;
}

// Numeric hosts are read the way QUrl normalises them, so "2130706433" and "0x7f.1" are 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(Urls, AllowsRequestTest,
                         ::testing::Values(RequestCase{"https://example.com/page", true, false},
                                           RequestCase{"http://example.com:8080/", true, false},
                                           RequestCase{"http://localhost:8080/", true, false},
                                           RequestCase{"http://127.0.0.1:8080/", false, true},
                                           RequestCase{"http://127.9.9.9/", false, true},
                                           RequestCase{"http://[::1]:8080/", false, true},
                                           RequestCase{"http://[::ffff:127.0.0.1]/", false, true},
                                           RequestCase{"http://2130706433/", false, true},
                                           RequestCase{"http://0x7f.1/", false, true},
                                           RequestCase{"http://10.0.0.1/", false, false},
                                           RequestCase{"http://8.8.8.8/", true, false},
                                           RequestCase{"ftp://example.com/file", false, false},
                                           RequestCase{"ftp://127.0.0.1/file", false, false},
                                           RequestCase{"file:///etc/passwd", false, false},
                                           RequestCase{"javascript:alert(1)", false, false},
                                           RequestCase{"data:text/html,hi", false, false},
                                           RequestCase{"https:///nohost", false, false}));

// An empty optional means the value names no mode.
struct NameCase {
    const char* value;
    std::optional<Mode> mode;
};

// Readable in test output, instead of the bytes of the case.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << '"' << c.value << '"';
}

// Puts the variable back as the test process had it, so later tests keep the loopback policy.
class PolicyNameTest : public ::testing::TestWithParam<NameCase> {
protected:
    // Runs after a failed expectation too, so a failing case does not leave its value behind for
    // the next test.
    void TearDown() override { qputenv("TAVRIX_FETCH_POLICY", saved_); }

private:
    // Read while the fixture is being constructed, before the test body overwrites the variable.
    // Each case gets a new fixture and so saves afresh.
    QByteArray saved_ = qgetenv("TAVRIX_FETCH_POLICY");
};

// Checks two layers on the same value: the name lookup reports an unknown name as no mode, and the
// policy built from the environment turns that into off.
TEST_P(PolicyNameTest, ReadsEnvironment)
{
    const NameCase& c = GetParam();
    qputenv("TAVRIX_FETCH_POLICY", c.value);
    EXPECT_EQ(FetchPolicy::modeNamed(QString::fromLatin1(c.value)), c.mode);
    // An unknown value fetches nothing rather than everything.
    EXPECT_EQ(FetchPolicy::fromEnvironment().mode(), c.mode.value_or(Mode::off));
}

// Names are matched with regard to case: "Loopback" is unknown although "loopback" is a mode, so
// the environment then yields off.
INSTANTIATE_TEST_SUITE_P(Values, PolicyNameTest,
                         ::testing::Values(NameCase{"", Mode::production}, NameCase{"production", Mode::production},
                                           NameCase{"loopback", Mode::loopback}, NameCase{"off", Mode::off},
                                           NameCase{"Loopback", std::nullopt}, NameCase{"none", std::nullopt}));

// A missing variable is not treated like an unknown name: it gives production, where an unknown
// name gives off.
TEST(FetchPolicyTest, UnsetVariableMeansProduction)
{
    const QByteArray saved = qgetenv("TAVRIX_FETCH_POLICY");
    qunsetenv("TAVRIX_FETCH_POLICY");
    EXPECT_EQ(FetchPolicy::fromEnvironment().mode(), Mode::production);
    // The check above is an EXPECT, which lets the test go on after a failure, so this line still
    // puts the old value back.
    qputenv("TAVRIX_FETCH_POLICY", saved);
}

TEST(FetchPolicyTest, LoopbackModeReachesOnlyLoopbackAddresses)
{
    const FetchPolicy loopback(Mode::loopback);
    for (const char* address : {"127.0.0.1", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(loopback.allowsAddress(*FetchPolicy::Address::fromLiteral(address))) << address;
    // The unspecified address :: is refused as well, although it differs from ::1 only in the last
    // bit.
    for (const char* address : {"8.8.8.8", "10.0.0.1", "fe80::1", "::"})
        EXPECT_FALSE(loopback.allowsAddress(*FetchPolicy::Address::fromLiteral(address))) << address;
    // Off refuses even the address that loopback mode accepts.
    EXPECT_FALSE(FetchPolicy(Mode::off).allowsAddress(*FetchPolicy::Address::fromLiteral("127.0.0.1")));
}

} // namespace
