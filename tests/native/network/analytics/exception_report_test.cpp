#include "native/network/analytics/exception_report.h"

#include "proto/analytics.pb.h"

#include <gtest/gtest.h>

namespace exception_report_test {

namespace {

// Expected CRC-32 values computed with zlib outside this code.
TEST(ExceptionReportTest, NamesFollowLocationRules) {
    struct Case {
        const char* category;
        const char* message;
        bool findLocation;
        const char* name;
    };
    const Case cases[] = {
        {"Lua Error", "attempt to call nil", true, "Lua Error 1758895594"},
        {"Lua Error", "[string \"scripts/GameLogic.lua\"]:123: attempt to index nil", true,
         "Lua Error [scripts/GameLogic.lua:123] 3442801443"},
        {"Lua Error", "error in [ scripts/ui/HUD.lua ]:57: in function", true,
         "Lua Error [HUD.lua:57] 229066488"},
        {"Lua Error", "[string \"scripts/Main\"]:12: oops", true,
         "Lua Error [scripts/Main.lua:12] 2473542856"},
        {"Lua Error", "\"a.lua\":rest of text", true, "Lua Error [a.lua:rest of text] 1445042529"},
        {"Lua Error", "\"\"x [ dir/f.lua ]:9: y", true, "Lua Error [f.lua:9] 4203427181"},
        {"Lua Error", "\"a.lua\" broke", true, "Lua Error [a.lua] 1408578772"},
        {"Lua Error", "\"a.lua\"::x", true, "Lua Error [a.lua] 3839728258"},
        {"plist_load", "file.cpp:10, \"bad\" plist", false, "plist_load 1165446446"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SimpleString<game_analytics::kNameSize> name;
        game_analytics::composeReportName(c.category, c.message, c.findLocation, name);
        EXPECT_STREQ(name.c_str(), c.name);
    }
}

TEST(ExceptionReportTest, ReportCarriesMessageAsOnlyKeyword) {
    std::string bytes;
    ASSERT_TRUE(game_analytics::buildExceptionReport("Lua Error", "m", false, bytes));
    kiv_proto::analytics::ExceptionEvent event;
    ASSERT_TRUE(event.ParseFromString(bytes));
    EXPECT_EQ(event.name(), "Lua Error 3775001192");
    ASSERT_EQ(event.kwargs_size(), 1);
    const kiv_proto::analytics::EventKwarg& kwarg = event.kwargs(0);
    EXPECT_EQ(kwarg.key(), "msg");
    EXPECT_EQ(kwarg.string_value(), "m");
    EXPECT_FALSE(kwarg.has_int_value());
    EXPECT_FALSE(kwarg.has_float_value());
    EXPECT_FALSE(kwarg.has_bool_value());
    EXPECT_FALSE(kwarg.has_bytes_value());
    EXPECT_FALSE(kwarg.has_second_int_value());
}

TEST(ExceptionReportTest, LongNameIsCutTo1023Characters) {
    const std::string category(1100, 'c');
    SimpleString<game_analytics::kNameSize> name;
    game_analytics::composeReportName(category.c_str(), "m", false, name);
    EXPECT_EQ(name.length(), 1023u);
    EXPECT_EQ(std::string(name.c_str()), std::string(1023, 'c'));
}

} // namespace

} // namespace exception_report_test
