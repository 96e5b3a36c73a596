#include "native/tools/uni_param.h"

#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uni_param_test {

namespace {

std::vector<uint8_t> bytes(const UniParam<40>& p) {
    uint32_t size = 0;
    const uint8_t* data = p.getData(&size);
    return std::vector<uint8_t>(data, data + size);
}

// Every byte behind the value is zero.
bool zeroTail(const UniParam<40>& p) {
    uint32_t size = 0;
    const uint8_t* data = p.getData(&size);
    for (uint32_t i = size; i < 40; ++i)
        if (data[i] != 0) return false;
    return true;
}

} // namespace

TEST(UniParam, PlainValuesAreLittleEndian) {
    struct Case {
        UniParam<40> param;
        uint32_t type;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {UniParam<40>("i", int32_t(0x01020304)), ptInt, {4, 3, 2, 1}},
        {UniParam<40>("n", int32_t(-2)), ptInt, {0xFE, 0xFF, 0xFF, 0xFF}},
        {UniParam<40>("u", uint32_t(0xA0B0C0D0)), ptInt, {0xD0, 0xC0, 0xB0, 0xA0}},
        {UniParam<40>("f", 1.0f), ptFloat, {0, 0, 0x80, 0x3F}},
        {UniParam<40>("d", 1.0), ptDouble, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {UniParam<40>("b", true), ptBool, {1}},
        {UniParam<40>("b", false), ptBool, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param.getName());
        EXPECT_EQ(c.param.getType(), c.type);
        EXPECT_EQ(bytes(c.param), c.bytes);
        EXPECT_TRUE(zeroTail(c.param));
    }
}

TEST(UniParam, ValuesReadBack) {
    EXPECT_EQ(UniParam<40>("a", int32_t(-123456)).getValue<int32_t>(), -123456);
    EXPECT_EQ(UniParam<40>("a", uint32_t(4000000000u)).getValue<uint32_t>(), 4000000000u);
    EXPECT_EQ(UniParam<40>("a", 2.5f).getValue<float>(), 2.5f);
    EXPECT_EQ(UniParam<40>("a", -1e100).getValue<double>(), -1e100);
    EXPECT_TRUE(UniParam<40>("a", true).getValue<bool>());
    // A bool reads the first byte of any non-empty value.
    EXPECT_TRUE(UniParam<40>("a", int32_t(1)).getValue<bool>());
    EXPECT_FALSE(UniParam<40>("a", int32_t(256)).getValue<bool>());
    EXPECT_STREQ(UniParam<40>("name", 1.0f).getName(), "name");
}

TEST(UniParam, ReadingMoreThanStoredRaises) {
    test::AssertCapture capture;
    EXPECT_EQ(UniParam<40>("a", int32_t(7)).getValue<double>(), 0.0);
    EXPECT_TRUE(capture.has("!\"Data size invalid!\""));
    capture.clear();
    EXPECT_EQ(UniParam<40>("a", true).getValue<int32_t>(), 0);
    EXPECT_FALSE(UniParam<40>("a", "").getValue<bool>());
    EXPECT_EQ(capture.count(), 2u);
    for (const auto& raised : capture.raised())
        EXPECT_FALSE(raised.fatal) << raised.expression; // the bytes may come from outside
    EXPECT_FALSE(UniParam<40>("a", true).holds<int32_t>());
    EXPECT_TRUE(UniParam<40>("a", int32_t(1)).holds<float>());
}

TEST(UniParam, Strings) {
    const std::string fits(39, 'x');
    UniParam<40> stored("s", fits.c_str());
    EXPECT_EQ(stored.getType(), uint32_t(ptString));
    EXPECT_EQ(bytes(stored).size(), 40u);
    EXPECT_EQ(std::string(stored.getString()), fits);

    UniParam<40> counted("s", "abcdef", 3);
    EXPECT_STREQ(counted.getString(), "abc");
    EXPECT_EQ(bytes(counted).size(), 4u);
    EXPECT_TRUE(zeroTail(counted));

    // A count longer than the text stops at its terminator.
    UniParam<40> overlong("s", "ab", 30);
    EXPECT_STREQ(overlong.getString(), "ab");
    EXPECT_EQ(bytes(overlong).size(), 3u);

    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
        UniParam<40> p("s", empty);
        EXPECT_EQ(p.getType(), uint32_t(ptString));
        EXPECT_EQ(bytes(p).size(), 0u);
        EXPECT_STREQ(p.getString(), "");
    }
}

TEST(UniParam, TooLongStringIsLoggedAndEmpty) {
    test::LogCapture log;
    const std::string tooLong(40, 'y');
    UniParam<40> p("s", tooLong.c_str());
    EXPECT_EQ(p.getType(), uint32_t(ptString));
    EXPECT_EQ(bytes(p).size(), 0u);
    EXPECT_STREQ(p.getString(), "");
    EXPECT_TRUE(log.contains("String for UniParam is too long (40), max len is 39"));
    EXPECT_TRUE(log.contains("UniParam<40>::createFromString"));

    // Replacing a value with a refused text leaves no trace of the old value.
    UniParam<40> q("s", int32_t(-1));
    q.setString(tooLong.c_str());
    EXPECT_EQ(bytes(q).size(), 0u);
    EXPECT_TRUE(zeroTail(q));
}

TEST(UniParam, WideStringsAreUtf16LittleEndian) {
    UniParam<40> p("w", int32_t(5));
    p.setWString(u"A\u00E9\U0001F600");
    EXPECT_EQ(p.getType(), uint32_t(ptWString));
    EXPECT_EQ(bytes(p), (std::vector<uint8_t>{'A', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
    EXPECT_EQ(std::u16string(p.getWString()), u"A\u00E9\U0001F600");
    EXPECT_TRUE(zeroTail(p));

    test::LogCapture log;
    p.setWString(std::u16string(20, u'z').c_str()); // 42 bytes with the terminator
    EXPECT_EQ(bytes(p).size(), 0u);
    EXPECT_EQ(std::u16string(p.getWString()), u"");
    EXPECT_TRUE(log.contains("String for UniParam is too long (20), max len is 19"));
    p.setWString(std::u16string(19, u'z').c_str());
    EXPECT_EQ(bytes(p).size(), 40u);
}

TEST(UniParam, CopyKeepsEverything) {
    UniParam<40> original("copied", "text");
    UniParam<40> copy(original);
    EXPECT_EQ(copy.getType(), uint32_t(ptString));
    EXPECT_STREQ(copy.getName(), "copied");
    EXPECT_EQ(bytes(copy), bytes(original));
    EXPECT_TRUE(zeroTail(copy));
}

TEST(UniParam, RecordView) {
    struct Record {
        int32_t a;
        double b;
    };
    UniParam<1024> p("page", 1.5);
    test::AssertCapture capture;
    EXPECT_EQ(p.getPtr<Record>(), nullptr); // 8 bytes stored, the record needs 16
    EXPECT_TRUE(capture.has("ds >= sizeof(T)"));
    capture.clear();
    double* value = p.getPtr<double>();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 1.5);
    EXPECT_EQ(capture.count(), 0u);
}

} // namespace uni_param_test
