#include "platform/device_facts.h"

#include "tests/platform/platform_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <net/if.h>
#include <set>
#include <string>
#include <sys/socket.h>

namespace device_facts_test {

namespace {

using platform_test::ScopedEnv;

std::string param(int id) {
    char buffer[platform::kParamBufferSize];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(kiv_win32::getParam(id, buffer, sizeof buffer));
    return buffer;
}

struct LocaleCase {
    const char* lang;
    int language;
    const char* locale;
    const char* country;
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.lang;
}

class LocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTest, LanguageLocaleAndCountryComeFromTheEnvironment) {
    const LocaleCase& c = GetParam();
    ScopedEnv env;
    env.set("LC_ALL", nullptr).set("LC_MESSAGES", nullptr).set("LANG", c.lang);
    test::LogCapture log;
    EXPECT_EQ(kiv_win32::getLanguage(), c.language);
    EXPECT_EQ(param(kiv_win32::dpLocale), c.locale);
    EXPECT_EQ(param(kiv_win32::dpCountry), c.country);
    if (*c.locale == 0)
        EXPECT_TRUE(log.contains("Fail to get system default language locale name!\n"));
    else if (c.language == kiv_win32::kUnknownLanguage)
        EXPECT_TRUE(log.contains(std::string("Unknown language: ") + c.locale));
    else
        EXPECT_FALSE(log.contains("Unknown language"));
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleTest,
                         ::testing::Values(LocaleCase{"pt_BR.UTF-8", 6, "pt-BR", "BR"},
                                           LocaleCase{"sv_SE.UTF-8", 14, "sv-SE", "SE"},
                                           LocaleCase{"en_US", 0, "en-US", "US"},
                                           LocaleCase{"ru_RU.KOI8-R", 1, "ru-RU", "RU"},
                                           LocaleCase{"cs_CZ.UTF-8@euro", 12, "cs-CZ", "CZ"},
                                           LocaleCase{"id_ID", 11, "id-ID", "ID"},
                                           LocaleCase{"zh_TW.UTF-8", 9, "zh-TW", "TW"},
                                           LocaleCase{"de", 2, "de", "de"}, // no region: the whole name
                                           LocaleCase{"C", 14, "", ""}, LocaleCase{"POSIX", 14, "", ""}));

TEST(Locale, AnOverridingVariableWins) {
    ScopedEnv env;
    env.set("LC_ALL", "fr_FR.UTF-8").set("LC_MESSAGES", "it_IT.UTF-8").set("LANG", "en_US.UTF-8");
    EXPECT_EQ(kiv_win32::getLanguage(), 3);
    env.set("LC_ALL", nullptr);
    EXPECT_EQ(kiv_win32::getLanguage(), 4);
}

TEST(Locale, LanguagePrefixesAreTriedInOrder) {
    const std::pair<const char*, int> cases[] = {{"en-GB", 0},  {"es-MX", 5}, {"ja-JP", 7},  {"ko", 8},
                                                 {"ms-MY", 10}, {"it", 4},    {"fa-IR", 14}, {"", 14},
                                                 {"e", 14},     {"EN-US", 14}};
    for (const auto& [name, language] : cases)
        EXPECT_EQ(kiv_win32::detail::languageOfLocale(name), language) << name;
    EXPECT_EQ(kiv_win32::detail::languageOfLocale(nullptr), 14);
}

struct TimeZoneCase {
    const char* tz;
    const char* name;
    const char* offset;
};

void PrintTo(const TimeZoneCase& c, std::ostream* out) {
    *out << c.tz;
}

class TimeZoneTest : public ::testing::TestWithParam<TimeZoneCase> {
protected:
    void TearDown() override { tzset(); }
};

TEST_P(TimeZoneTest, NameAndOffsetOfTheStandardTime) {
    ScopedEnv env;
    env.set("TZ", GetParam().tz);
    EXPECT_EQ(param(kiv_win32::dpTimeZone), GetParam().name);
    EXPECT_EQ(param(kiv_win32::dpTimeZoneOffset), GetParam().offset);
}

// The offset is UTC minus local standard time in whole hours, truncated: east of UTC is negative.
INSTANTIATE_TEST_SUITE_P(
    Zones, TimeZoneTest,
    ::testing::Values(TimeZoneCase{"UTC0", "UTC", "+0"}, TimeZoneCase{"IST-5:30", "IST", "-5"},
                      TimeZoneCase{"MSK-3", "MSK", "-3"},
                      TimeZoneCase{"EST5EDT", "EST", "+5"}, // daylight saving is not counted
                      TimeZoneCase{"NST3:30NDT", "NST", "+3"}));

TEST(DeviceParams, FixedAnswersAndUnknownIds) {
    const std::pair<int, const char*> cases[] = {{0, "PC"},        {1, "Windows"},   {2, "unknown"},
                                                 {6, "no_bundle"}, {7, "Microsoft"}, {9, ""},
                                                 {-1, ""},         {1000, ""}};
    for (const auto& [id, text] : cases)
        EXPECT_EQ(param(id), text) << id;
}

TEST(DeviceParams, TheTextIsCutToTheBuffer) {
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(kiv_win32::getParam(kiv_win32::dpDeviceVendor, small, sizeof small));
    EXPECT_STREQ(small, "Mic");
    char one[1] = {'x'};
    EXPECT_TRUE(kiv_win32::getParam(kiv_win32::dpDeviceVendor, one, 1));
    EXPECT_STREQ(one, "");
    EXPECT_FALSE(kiv_win32::getParam(kiv_win32::dpDeviceVendor, small, 0));
    EXPECT_FALSE(kiv_win32::getParam(kiv_win32::dpDeviceVendor, nullptr, 4));
}

TEST(Uuid, LowerCaseHexInGroupsAndNewEveryTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        platform::UUIDString uuid;
        uuid = "stale";
        kiv_win32::generateUUID(uuid);
        ASSERT_EQ(uuid.length(), 36u);
        for (uint32_t pos = 0; pos < 36; ++pos) {
            const char c = uuid.at(pos);
            if (pos == 8 || pos == 13 || pos == 18 || pos == 23)
                EXPECT_EQ(c, '-');
            else
                EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << uuid.c_str();
        }
        seen.insert(uuid.c_str());
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST(NetworkType, ByTheRunningInterfaces) {
    using kiv_win32::detail::NetInterface;
    constexpr unsigned up = IFF_UP | IFF_RUNNING;
    const NetInterface loopback = {"lo", up | IFF_LOOPBACK, AF_INET};
    const NetInterface ethernet = {"eth0", up, AF_INET};
    const NetInterface ethernet6 = {"enp3s0", up, AF_INET6};
    const NetInterface wireless = {"wlan0", up, AF_INET};
    const NetInterface downLink = {"eth1", IFF_UP, AF_INET};
    const NetInterface noAddress = {"eth2", up, AF_PACKET};
    const NetInterface dialUp = {"ppp0", up | IFF_POINTOPOINT, AF_INET};
    struct Case {
        std::vector<NetInterface> interfaces;
        int type;
    };
    const Case cases[] = {
        {{}, kiv_win32::ntNoNet},
        {{loopback}, kiv_win32::ntNoNet},
        {{loopback, downLink, noAddress}, kiv_win32::ntNoNet},
        {{loopback, ethernet}, kiv_win32::ntLan},
        {{ethernet6}, kiv_win32::ntLan},
        {{wireless}, kiv_win32::ntLan},
        {{dialUp}, kiv_win32::ntWifi},
        {{dialUp, ethernet}, kiv_win32::ntLan},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kiv_win32::detail::networkTypeOf(c.interfaces.data(), (int)c.interfaces.size()), c.type);
    // This machine answers with one of the engine's states.
    const int type = kiv_win32::getNetworkType();
    EXPECT_TRUE(type == kiv_win32::ntNoNet || type == kiv_win32::ntWifi || type == kiv_win32::ntLan) << type;
}

TEST(Memory, TotalMatchesTheKernelsCount) {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    int64_t kib = 0;
    while (meminfo >> key) {
        if (key == "MemTotal:") {
            meminfo >> kib;
            break;
        }
        meminfo.ignore(1 << 10, '\n');
    }
    ASSERT_GT(kib, 0);
    EXPECT_EQ(kiv_win32::getTotalMemory(), kib);
}

TEST(Disk, FreeSpaceOfAnExistingPathOnly) {
    EXPECT_GT(kiv_win32::getFreeSpace("."), 0);
    EXPECT_EQ(kiv_win32::getFreeSpace("no/such/folder"), 0);
    EXPECT_EQ(kiv_win32::getFreeSpace(nullptr), 0);
}

TEST(Cpu, AClockWhenTheSystemTellsOne) {
    int mhz = -1;
    if (kiv_win32::getCpuFrequency(&mhz)) {
        EXPECT_GT(mhz, 0);
        EXPECT_LT(mhz, 100000);
    } else {
        EXPECT_EQ(mhz, -1);
    }
    EXPECT_FALSE(kiv_win32::getCpuFrequency(nullptr));
}

} // namespace

} // namespace device_facts_test
