#include "native/core/platform.h"

#include "native/core/assert.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform_test {

namespace {

// What the fake hooks saw, one line per call.
std::vector<std::string> gCalls;

template <class... Args> void record(const char* format, Args... args) {
    char line[512];
    snprintf(line, sizeof line, format, args...);
    gCalls.push_back(line);
}

std::string str(bool v) {
    return v ? "true" : "false";
}
std::string str(int64_t v) {
    return std::to_string(v);
}
std::string str(int v) {
    return std::to_string(v);
}

void onClose() {}
void onPurchase(void*, int) {}

struct HookCase {
    const char* name;
    void (*install)();
    std::string (*call)();     // calls the operation, gives its result as text
    const char* defaultResult; // without a hook
    const char* seen;          // the hook's record of its arguments
    const char* hookedResult;  // with the hook
};

// Representative hooks of each kind: results forwarded, true after a call, nothing returned,
// wide argument lists, out parameters.
const HookCase kCases[] = {
    {"isFullScreen",
     [] { platform::setIsFullScreenCallback([] { return record("isFullScreen()"), false; }); },
     [] { return str(platform::isFullScreen()); }, "true", "isFullScreen()", "false"},
    {"getLanguage", [] { platform::setGetLanguageCallback([] { return record("getLanguage()"), 3; }); },
     [] { return str(platform::getLanguage()); }, "14", "getLanguage()", "3"},
    {"getNetworkType",
     [] { platform::setGetNetworkTypeCallback([] { return record("getNetworkType()"), 4; }); },
     [] { return str(platform::getNetworkType()); }, "0", "getNetworkType()", "4"},
    {"getTotalMemory",
     [] {
         platform::setGetTotalMemoryCallback(
             []() -> int64_t { return record("getTotalMemory()"), 16LL << 30; });
     },
     [] { return str(platform::getTotalMemory()); }, "0", "getTotalMemory()", "17179869184"},
    {"getFreeSpace",
     [] {
         platform::setGetFreeSpaceCallback(
             [](const char* path) -> int64_t { return record("getFreeSpace(%s)", path), 5000000000LL; });
     },
     [] { return str(platform::getFreeSpace("cache")); }, "0", "getFreeSpace(cache)", "5000000000"},
    {"getCpuFrequency",
     [] {
         platform::setGetCpuFrequencyCallback([](int* mhz) {
             record("getCpuFrequency()");
             *mhz = 2400;
             return true;
         });
     },
     [] {
         int mhz = -1;
         const bool ok = platform::getCpuFrequency(&mhz);
         return str(ok) + "/" + str(mhz);
     },
     "false/-1", "getCpuFrequency()", "true/2400"},
    {"showMessageBox",
     [] {
         platform::setShowMessageBoxCallback(
             [](const char* title, const char* text, platform::MessageBoxCallback cb) {
                 record("showMessageBox(%s,%s,%d)", title, text, cb == &onClose);
             });
     },
     [] { return str(platform::showMessageBox("Title", "Body", &onClose)); }, "false",
     "showMessageBox(Title,Body,1)", "true"},
    {"setLoadingProgress",
     [] { platform::setSetLoadingProgressCallback([](int p) { record("setLoadingProgress(%d)", p); }); },
     [] { return str(platform::setLoadingProgress(7500)); }, "false", "setLoadingProgress(7500)", "true"},
    {"setFullScreen",
     [] { platform::setSetFullScreenCallback([](bool on) { record("setFullScreen(%d)", on); }); },
     [] { return platform::setFullScreen(true), std::string("-"); }, "-", "setFullScreen(1)", "-"},
    {"onNotificationEvent",
     [] { platform::setOnNotificationEventCallback([](int v) { record("onNotificationEvent(%d)", v); }); },
     [] { return platform::onNotificationEvent(42), std::string("-"); }, "-", "onNotificationEvent(42)", "-"},
    {"generateUUID",
     [] {
         platform::setGenerateUUIDCallback([](platform::UUIDString& out) {
             record("generateUUID()");
             out = "123e4567-e89b-12d3-a456-426614174000";
         });
     },
     [] {
         platform::UUIDString id("old");
         return str(platform::generateUUID(id)) + "/" + id.c_str();
     },
     "false/old", "generateUUID()", "true/123e4567-e89b-12d3-a456-426614174000"},
    {"sendMail",
     [] {
         platform::setSendMailCallback([](const char* a, const char* s, const char* b) {
             return record("sendMail(%s,%s,%s)", a, s, b), true;
         });
     },
     [] { return str(platform::sendMail("a@b.cc", "subject", "body")); }, "false",
     "sendMail(a@b.cc,subject,body)", "true"},
    {"scheduleLocalNotification",
     [] {
         platform::setScheduleLocalNotificationCallback(
             [](const char* t1, const char* t2, int v3, int v4, bool f5, bool f6, const char* extra) {
                 return record("schedule(%s,%s,%d,%d,%d,%d,%s)", t1, t2, v3, v4, f5, f6, extra), true;
             });
     },
     [] { return str(platform::scheduleLocalNotification("a", "b", 60, 7, true, false, "x")); }, "false",
     "schedule(a,b,60,7,1,0,x)", "true"},
    {"showTextField",
     [] {
         platform::setShowTextFieldCallback(
             [](int x, int y, int w, int h, const char* font, int size, int maxLength, const char* text,
                const char* holder, int32_t color, platform::TextFieldListener* listener, int keyboard,
                bool centered, bool reserved, bool capitalize, bool option) {
                 return record("showTextField(%d,%d,%d,%d,%s,%d,%d,%s,%s,%x,%p,%d,%d,%d,%d,%d)", x, y, w, h,
                               font, size, maxLength, text, holder, color, static_cast<void*>(listener),
                               keyboard, centered, reserved, capitalize, option),
                        true;
             });
     },
     [] {
         return str(platform::showTextField(1, 2, 300, 40, "arial", 12, 16, "text", "holder", 0x7fb2b2b2,
                                            nullptr, 3, true, false, true, false));
     },
     "false", "showTextField(1,2,300,40,arial,12,16,text,holder,7fb2b2b2,(nil),3,1,0,1,0)", "true"},
    {"startPurchase",
     [] {
         platform::setStartPurchaseCallback(
             [](const char* id, const char* payload, bool flag, platform::PurchaseCallback cb) {
                 return record("startPurchase(%s,%s,%d,%d)", id, payload, flag, cb == &onPurchase), true;
             });
     },
     [] { return str(platform::startPurchase("gems_1", "p", true, &onPurchase)); }, "false",
     "startPurchase(gems_1,p,1,1)", "true"},
    {"getWebPublisher",
     [] {
         platform::setGetWebPublisherCallback([](int* publisher) {
             record("getWebPublisher()");
             *publisher = 13;
         });
     },
     [] {
         int publisher = platform::kNoWebPublisher;
         const bool ok = platform::getWebPublisher(&publisher);
         return str(ok) + "/" + str(publisher);
     },
     "false/16", "getWebPublisher()", "true/13"},
    {"gameCenterGetPlayerName",
     [] {
         platform::setGameCenterGetPlayerNameCallback([](std::string& out) {
             record("gameCenterGetPlayerName()");
             out = "player";
             return true;
         });
     },
     [] {
         std::string name = "none";
         const bool ok = platform::gameCenterGetPlayerName(name);
         return str(ok) + "/" + name;
     },
     "false/none", "gameCenterGetPlayerName()", "true/player"},
    {"reportAssert",
     [] {
         platform::setReportAssertCallback(
             [](const char* file, int line, const char* expr, const char* info) {
                 record("reportAssert(%s,%d,%s,[%s])", file, line, expr, info);
             });
     },
     [] { return str(platform::reportAssert("a.cpp", 12, "x < n", nullptr)); }, "false",
     "reportAssert(a.cpp,12,x < n,[])", "true"},
    {"reserved4",
     [] {
         platform::setReserved4Callback(
             [](uint8_t b, int v1, int v2, int v3) { record("reserved4(%d,%d,%d,%d)", b, v1, v2, v3); });
     },
     [] { return str(platform::reserved4(200, 1, 2, 3)); }, "false", "reserved4(200,1,2,3)", "true"},
};

class Platform : public testing::Test {
protected:
    void SetUp() override {
        platform::reset();
        gCalls.clear();
    }
    void TearDown() override { platform::reset(); }
};

} // namespace

TEST_F(Platform, EmptyTableGivesDefaultsAndCallsNothing) {
    for (const HookCase& c : kCases)
        EXPECT_EQ(c.call(), c.defaultResult) << c.name;
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(platform::getBackgroundRunTime(), 0);
    EXPECT_FALSE(platform::closeLoadingWindow());
    EXPECT_FALSE(platform::acquireLoaderContext());
    EXPECT_FALSE(platform::isIphoneX());
}

TEST_F(Platform, HookReceivesArgumentsAndItsResultIsForwarded) {
    for (const HookCase& c : kCases) {
        SCOPED_TRACE(c.name);
        c.install();
        gCalls.clear();
        EXPECT_EQ(c.call(), c.hookedResult);
        EXPECT_EQ(gCalls, std::vector<std::string>{c.seen});
    }
}

TEST_F(Platform, ResetAndNullSettersRemoveHooks) {
    for (const HookCase& c : kCases)
        c.install();
    platform::reset();
    for (const HookCase& c : kCases)
        EXPECT_EQ(c.call(), c.defaultResult) << c.name;
    EXPECT_TRUE(gCalls.empty());

    kCases[0].install();
    platform::setIsFullScreenCallback(nullptr);
    EXPECT_TRUE(platform::isFullScreen());
    EXPECT_TRUE(gCalls.empty());
}

namespace {
bool paramOk(int id, char* buffer, int size) {
    record("getParam(%d,%d)", id, size);
    snprintf(buffer, size, "value%d", id);
    return true;
}
bool paramFails(int id, char* buffer, int size) {
    record("getParam(%d,%d)", id, size);
    snprintf(buffer, size, "garbage");
    return false;
}
bool paramFillsAll(int, char* buffer, int size) {
    memset(buffer, 'x', size); // no terminator
    return true;
}
bool publisherParam(const char* name, char* buffer, int size) {
    record("getWebPublisherParam(%s,%d)", name, size);
    if (strcmp(name, "user_id") != 0) {
        snprintf(buffer, size, "garbage");
        return false;
    }
    snprintf(buffer, size, "1234");
    return true;
}
} // namespace

TEST_F(Platform, GetParamCopiesOnlyOnSuccess) {
    platform::ParamString out("unchanged");
    EXPECT_FALSE(platform::getParam(0, out));
    EXPECT_EQ(out, "unchanged");

    platform::setGetParamCallback(&paramFails);
    EXPECT_FALSE(platform::getParam(1, out));
    EXPECT_EQ(out, "unchanged");

    platform::setGetParamCallback(&paramOk);
    EXPECT_TRUE(platform::getParam(8, out));
    EXPECT_EQ(out, "value8");
    EXPECT_EQ(gCalls, (std::vector<std::string>{"getParam(1,256)", "getParam(8,256)"}));

    platform::setGetParamCallback(&paramFillsAll);
    EXPECT_TRUE(platform::getParam(2, out));
    EXPECT_EQ(out.length(), 255u);
}

TEST_F(Platform, GetWebPublisherParamCopiesOnlyOnSuccess) {
    platform::ParamString out("unchanged");
    EXPECT_FALSE(platform::getWebPublisherParam("user_id", out));
    platform::setGetWebPublisherParamCallback(&publisherParam);
    EXPECT_FALSE(platform::getWebPublisherParam("hash", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(platform::getWebPublisherParam("user_id", out));
    EXPECT_EQ(out, "1234");
    EXPECT_EQ(gCalls, (std::vector<std::string>{"getWebPublisherParam(hash,256)",
                                                "getWebPublisherParam(user_id,256)"}));
}

TEST_F(Platform, NetworkTypeNames) {
    const char* names[] = {"no_net", "wifi", "3g", "unknown", "lan"};
    SimpleString<32> out;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(platform::getNetworkTypeName(i, out));
        EXPECT_EQ(out, names[i]);
    }
    out = "kept";
    EXPECT_FALSE(platform::getNetworkTypeName(5, out));
    EXPECT_FALSE(platform::getNetworkTypeName(-1, out));
    EXPECT_EQ(out, "kept");
}

TEST_F(Platform, WebPublisherNames) {
    const char* names[] = {"default", "kongregate", "facebook", "armor_games", "custom", "vk",
                           "rambler", "fotostrana", "rbkgames", "forgamer",    "mailru", "chrome",
                           "xsolla",  "steam",      "y8",       "ok"};
    SimpleString<32> out;
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(platform::getWebPublisherName(i, out));
        EXPECT_EQ(out, names[i]);
    }
    out = "kept";
    EXPECT_FALSE(platform::getWebPublisherName(16, out));
    EXPECT_FALSE(platform::getWebPublisherName(-1, out));
    EXPECT_EQ(out, "kept");
}

TEST_F(Platform, AssertionsReachTheReportHookUntilReset) {
    platform::setReportAssertCallback([](const char* file, int line, const char* expr, const char*) {
        record("%s:%d %s", file, line > 0, expr);
    });
    test::AssertCapture asserts;
    const int value = 3;
    KIV_ASSERT(value == 4);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0], "platform_test.cpp:1 value == 4");

    platform::reset();
    KIV_ASSERT(value == 5);
    EXPECT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(asserts.count(), 2u);
}

} // namespace platform_test
