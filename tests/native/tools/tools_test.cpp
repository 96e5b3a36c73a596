#include "native/tools/tools.h"

#include "native/core/plist/allocator.h"
#include "native/core/plist/element.h"

#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tools_test {

namespace {

std::string opensslHex(const std::string& data, const EVP_MD* md) {
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, md, nullptr);
    std::string out;
    char pair[3];
    for (unsigned int i = 0; i < size; ++i) {
        snprintf(pair, sizeof pair, "%02x", digest[i]);
        out += pair;
    }
    return out;
}

} // namespace

TEST(ToolsDigest, Crc32KnownValues) {
    EXPECT_EQ(tools::getCRC32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(tools::getCRC32("", 0), 0u);
    EXPECT_EQ(tools::getCRC32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
    SimpleString<9> hex;
    tools::getCRC32Hex("123456789", 9, hex);
    EXPECT_EQ(hex, "cbf43926");
    tools::getCRC32Hex("", 0, hex);
    EXPECT_EQ(hex, "00000000");
    tools::getCRC32Hex("a", 1, hex); // leading zeros are kept
    EXPECT_EQ(hex, "e8b7be43");
}

TEST(ToolsDigest, HexDigestsMatchOpenSsl) {
    std::mt19937 rng(3);
    for (size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 200u, 1000u}) {
        std::string data(size, '\0');
        for (char& c : data)
            c = static_cast<char>(rng());
        SimpleString<33> md5;
        SimpleString<41> sha1;
        tools::getMD5Hex(data.data(), static_cast<int32_t>(size), md5);
        tools::getSHA1Hex(data.data(), static_cast<int32_t>(size), sha1);
        EXPECT_EQ(md5.c_str(), opensslHex(data, EVP_md5())) << size;
        EXPECT_EQ(sha1.c_str(), opensslHex(data, EVP_sha1())) << size;
    }
    SimpleString<33> md5("old text is replaced");
    tools::getMD5Hex(nullptr, 0, md5);
    EXPECT_EQ(md5, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(ToolsNetworkStats, Formats) {
    network_stream::RequestStats invalid;
    network_stream::RequestStats valid;
    valid.valid = true;
    valid.lookup = 1;
    valid.connect = 2;
    valid.appConnect = 3;
    valid.preTransfer = 4;
    valid.startTransfer = 5;
    valid.endTransfer = 6;
    valid.total = 7;
    valid.downloadSpeed = 8000;
    valid.uploadSpeed = -1;
    struct Case {
        bool result;
        const network_stream::RequestStats* timings;
        int networkCode;
        const char* text;
    };
    const Case cases[] = {
        {true, &invalid, 0, "result|1"},
        {true, &invalid, 28, "result|1|network_code|28"},
        {false, &invalid, -1, "result|0"},
        {false, &valid, 0,
         "result|0|ns_lookup|1|ns_connect|2|ns_app_connect|3|ns_pre_transfer|4|ns_start_transfer|5|"
         "ns_end_transfer|6|ns_total|7|ns_download|8000|ns_upload|-1"},
    };
    for (const Case& c : cases) {
        SimpleString<512> out;
        tools::formatNetworkStats(out, c.result, *c.timings, c.networkCode);
        EXPECT_EQ(out, c.text);
    }
}

TEST(ToolsNetworkStats, AppendsAndStopsAtCapacity) {
    network_stream::RequestStats invalid;
    SimpleString<64> out("start=");
    tools::formatNetworkStats(out, true, invalid, 7);
    EXPECT_EQ(out, "start=result|1|network_code|7");

    SimpleString<16> small("x");
    tools::formatNetworkStats(small, true, invalid, 28); // no assertion: cut at the capacity
    EXPECT_EQ(small, "xresult|1|netwo");
}

TEST(ToolsText, Utf8AndUtf16RoundTrip) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", u"\u041f\u0440\u0438\u0432\u0435\u0442"},
        {"\xe2\x82\xac 5", u"\u20ac 5"},
        {"\xf0\x9f\x98\x80!", u"\xd83d\xde00!"}, // above U+FFFF: a surrogate pair
    };
    for (const Case& c : cases) {
        std::u16string wide;
        EXPECT_EQ(tools::utf8ToWide(c.utf8, &wide), wide.c_str());
        EXPECT_EQ(wide, c.utf16);
        std::string narrow;
        EXPECT_EQ(tools::wideToUtf8(c.utf16.c_str(), &narrow), narrow.c_str());
        EXPECT_EQ(narrow, c.utf8);
    }
}

TEST(ToolsText, SharedResultWithoutOutString) {
    const char16_t* first = tools::utf8ToWide("ab");
    EXPECT_EQ(std::u16string(first), u"ab");
    const char16_t* second = tools::utf8ToWide("xyz");
    EXPECT_EQ(std::u16string(second), u"xyz");
    EXPECT_STREQ(tools::wideToUtf8(u"\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(std::u16string(tools::utf8ToWide(nullptr)), u"");
    EXPECT_STREQ(tools::wideToUtf8(nullptr), "");
}

TEST(ToolsText, MalformedInputIsReplacedNotOverread) {
    std::u16string wide;
    // A four-byte lead at the end announces bytes that are not there.
    tools::utf8ToWide("ab\xf0", &wide);
    EXPECT_EQ(wide, u"ab\ufffd");
    tools::utf8ToWide("\x80x\xc3", &wide);
    EXPECT_EQ(wide, u"\ufffdx\ufffd");
    std::string narrow;
    const char16_t loneLead[] = {u'a', 0xd83d, 0};
    tools::wideToUtf8(loneLead, &narrow);
    EXPECT_EQ(narrow, "a\xef\xbf\xbd");
    const char16_t loneTrail[] = {0xde00, u'b', 0};
    tools::wideToUtf8(loneTrail, &narrow);
    EXPECT_EQ(narrow, "\xef\xbf\xbd"
                      "b");
}

TEST(ToolsNames, UniqueNamesCountAcrossBothForms) {
    SimpleString<64> name;
    tools::generateUniqueName(name, "_mat_");
    ASSERT_EQ(std::string(name.c_str()).rfind("_mat_", 0), 0u);
    const int first = atoi(name.c_str() + 5);
    EXPECT_GE(first, 1);

    const std::string longPrefix(60, 'p');
    tools::generateUniqueName(name, longPrefix.c_str());
    EXPECT_EQ(name, ("_noname_" + std::to_string(first + 1)).c_str());
    tools::generateUniqueName(name, nullptr);
    EXPECT_EQ(name, ("_noname_" + std::to_string(first + 2)).c_str());
    const std::string prefix54(54, 'q');
    EXPECT_EQ(&tools::generateUniqueName(name, prefix54.c_str()), &name);
    EXPECT_EQ(std::string(name.c_str()), prefix54 + std::to_string(first + 3));
    tools::generateUniqueName(name, std::string(55, 'q').c_str());
    EXPECT_EQ(name, ("_noname_" + std::to_string(first + 4)).c_str());
}

TEST(ToolsNames, UniqueNamesFromManyThreads) {
    std::vector<std::vector<std::string>> names(4);
    std::vector<std::thread> threads;
    for (auto& list : names)
        threads.emplace_back([&list] {
            SimpleString<64> name;
            for (int i = 0; i < 500; ++i)
                list.push_back(tools::generateUniqueName(name, "_txt_").c_str());
        });
    for (std::thread& t : threads)
        t.join();
    std::set<std::string> all;
    for (const auto& list : names)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), 2000u);
}

TEST(ToolsText, PlatformAndEmptyString) {
    EXPECT_STREQ(tools::getPlatform(), "win32");
    EXPECT_STREQ(tools::getBuildName(), "win32");
    EXPECT_TRUE(tools::getEmptyString().empty());
    EXPECT_EQ(&tools::getEmptyString(), &tools::getEmptyString());
}

TEST(ToolsText, FindLastDot) {
    const char* withDots = "a.b.png";
    EXPECT_EQ(tools::findLastDot(withDots), withDots + 3);
    const char* leading = ".png";
    EXPECT_EQ(tools::findLastDot(leading), leading);
    const char* none = "noext";
    EXPECT_EQ(tools::findLastDot(none), none);
    const char* empty = "";
    EXPECT_EQ(tools::findLastDot(empty), empty);
    EXPECT_EQ(tools::findLastDot(nullptr), nullptr);
}

TEST(ToolsText, SafeStrncpyAlwaysTerminates) {
    char dest[8];
    memset(dest, '#', sizeof dest);
    tools::safeStrncpy(dest, "0123456789", 4);
    EXPECT_STREQ(dest, "012");
    EXPECT_EQ(dest[4], '#');
    tools::safeStrncpy(dest, "ab", 8);
    EXPECT_STREQ(dest, "ab");
    tools::safeStrncpy(dest, "zz", 0); // nothing to write into
    EXPECT_STREQ(dest, "ab");
}

TEST(ToolsText, EmailIsValid) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"x@x.xx", true},     {"xx@xx.x", false}, // the last '.' is among the last two bytes
        {"x.@x.xx", false},                       // '@' right after '.'
        {"x@.xx.xx", false},                      // '.' right after '@'
        {"x..x@x.xx", false}, {"@xx.xx", false},
        {"x@x@x.xx", false},  {"xxx@xxx", false}, // no '.'
        {"x.xx@xxx", false},                      // the last '.' is before the '@'
        {".x@x.xx", false},   {"first_last-1@my-site.org", true},
        {"_-@-_.__", true},   {"x+y@x.xx", false},
        {"x y@x.xx", false},  {"x@x.x", false}, // shorter than 6 bytes
        {"", false},          {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::emailIsValid(c.text), c.valid) << (c.text ? c.text : "null");
}

TEST(ToolsAngles, AnglesAndDirections) {
    struct Case {
        math::Vec2 v;
        float degrees;
    };
    const Case cases[] = {{{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -2}, -90}, {{1, 1}, 45}};
    for (const Case& c : cases) {
        EXPECT_NEAR(tools::getAngle(c.v), c.degrees, 1e-4f);
        EXPECT_NEAR(tools::getAngleRad(c.v), c.degrees * 3.14159265f / 180, 1e-6f);
        const math::Vec2 dir = tools::getDirection(c.degrees);
        const float length = std::sqrt(c.v.x * c.v.x + c.v.y * c.v.y);
        EXPECT_NEAR(dir.x, c.v.x / length, 1e-6f);
        EXPECT_NEAR(dir.y, c.v.y / length, 1e-6f);
    }
    const math::Vec2 rad = tools::getDirectionRad(3.14159265f / 2);
    EXPECT_NEAR(rad.x, 0, 1e-6f);
    EXPECT_NEAR(rad.y, 1, 1e-6f);
}

namespace {

// Checks that copy has the value, member names and order of source, and that every element of
// the copy lives on allocator.
void expectSameTree(const plist::Element* source, const plist::Element* copy, plist::Allocator* allocator) {
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    ASSERT_EQ(copy->getType(), source->getType());
    EXPECT_EQ(copy->getAllocator(), allocator);
    switch (source->getType()) {
    case plist::tBool:
        EXPECT_EQ(static_cast<const plist::Bool*>(copy)->getValue(),
                  static_cast<const plist::Bool*>(source)->getValue());
        break;
    case plist::tInt:
        EXPECT_EQ(static_cast<const plist::Int*>(copy)->getValue(),
                  static_cast<const plist::Int*>(source)->getValue());
        break;
    case plist::tFloat:
        EXPECT_EQ(static_cast<const plist::Float*>(copy)->getValue(),
                  static_cast<const plist::Float*>(source)->getValue());
        break;
    case plist::tData:
    case plist::tString: {
        const auto* a = static_cast<const plist::Data*>(source);
        const auto* b = static_cast<const plist::Data*>(copy);
        ASSERT_EQ(b->getSize(), a->getSize());
        if (a->getSize()) {
            EXPECT_NE(b->getData(), a->getData());
            if (allocator) {
                EXPECT_TRUE(allocator->owns(b->getData()));
            }
            EXPECT_EQ(memcmp(b->getData(), a->getData(), a->getSize()), 0);
        }
        break;
    }
    default: {
        const auto* a = static_cast<const plist::Array*>(source);
        const auto* b = static_cast<const plist::Array*>(copy);
        ASSERT_EQ(b->getNumElems(), a->getNumElems());
        for (uint32_t i = 0; i < a->getNumElems(); ++i) {
            SCOPED_TRACE(i);
            const char* name = a->getValue(i)->getName();
            if (name)
                EXPECT_STREQ(b->getValue(i)->getName(), name);
            else
                EXPECT_EQ(b->getValue(i)->getName(), nullptr);
            expectSameTree(a->getValue(i), b->getValue(i), allocator);
        }
    }
    }
}

template <class T> T* add(plist::Array* parent, const char* name) {
    T* element = plist::Element::create<T>(name, nullptr);
    EXPECT_TRUE(parent->addValue(element));
    return element;
}

} // namespace

TEST(ToolsPlist, CopyOfADictCopiesTheWholeSubtreeOntoTheAllocator) {
    plist::Dict* root = plist::Element::create<plist::Dict>("root", nullptr);
    add<plist::Bool>(root, "a_flag")->setValue(true);
    add<plist::Int>(root, "b_count")->setValue(-42);
    add<plist::Float>(root, "c_scale")->setValue(1.5f);
    const uint8_t bytes[] = {0, 1, 2, 255};
    add<plist::Data>(root, "d_blob")->setData(bytes, sizeof bytes);
    add<plist::String>(root, "e_name")->setString("hello", -1);
    add<plist::String>(root, "f_empty"); // no bytes at all
    plist::Array* list = add<plist::Array>(root, "g_list");
    add<plist::Int>(list, nullptr)->setValue(7);
    add<plist::String>(list, nullptr)->setString("x", -1);
    plist::Dict* nested = add<plist::Dict>(list, nullptr);
    add<plist::Int>(nested, "z")->setValue(1);
    add<plist::Int>(nested, "a")->setValue(2);

    plist::Allocator* allocator = new plist::Allocator(4096);
    plist::Element* copy = tools::copyPlistElement(root, "copy", allocator);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName(), "copy");
    expectSameTree(root, copy, allocator);
    EXPECT_STREQ(
        static_cast<plist::String*>(static_cast<plist::Dict*>(copy)->getValueByName("e_name"))->getText(),
        "hello");

    plist::Element::release(root); // the copy shares nothing with the source
    EXPECT_EQ(
        static_cast<plist::Int*>(static_cast<plist::Dict*>(copy)->getValueByName("b_count"))->getValue(),
        -42);
    plist::Element::release(copy);
    allocator->release();
}

TEST(ToolsPlist, CopyOfLeavesAndNull) {
    EXPECT_EQ(tools::copyPlistElement(nullptr, "x", nullptr), nullptr);
    plist::Float* value = plist::Element::create<plist::Float>("v", nullptr);
    value->setValue(-0.25f);
    plist::Element* copy = tools::copyPlistElement(value, nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), nullptr);
    expectSameTree(value, copy, nullptr);
    plist::Element::release(copy);
    plist::Element::release(value);
}

} // namespace tools_test
