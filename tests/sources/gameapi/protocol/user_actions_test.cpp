#include "proto/user_actions.pb.h"
#include "sources/gameapi/protocol/rules/user_actions_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace user_actions_test {

using namespace gameAPI;
using game_logic::user_actions::StarBaseUserAction;
using game_logic::user_actions::StarBaseUserActionArg;
using wire::Bytes;

namespace {

// The bytes of one argument as the game server expects them.
struct ArgCase {
    const char* label;
    ActionParam param;
    Bytes arg;
};

const std::string kData("\x01\x02\x03", 3);

const ArgCase kArgCases[] = {
    {"int -1", ActionParam::ofInt("x", -1), {0x0A, 0x01, 'x',  0x12, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x18,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    {"int 300",
     ActionParam::ofInt("objUID", 300),
     {0x0A, 0x06, 'o', 'b', 'j', 'U', 'I', 'D', 0x12, 0x04, 0x2C, 0x01, 0x00, 0x00, 0x18, 0xAC, 0x02}},
    {"float 1",
     ActionParam::ofFloat("f", 1.0f),
     {0x0A, 0x01, 'f', 0x12, 0x04, 0x00, 0x00, 0x80, 0x3F, 0x25, 0x00, 0x00, 0x80, 0x3F}},
    {"double 0.5 narrowed",
     ActionParam::ofDouble("d", 0.5),
     {0x0A, 0x01, 'd', 0x12, 0x04, 0x00, 0x00, 0x00, 0x3F, 0x25, 0x00, 0x00, 0x00, 0x3F}},
    {"text ab",
     ActionParam::ofText("s", "ab"),
     {0x0A, 0x01, 's', 0x12, 0x02, 'a', 'b', 0x2A, 0x02, 'a', 'b'}},
    {"empty text", ActionParam::ofText("s", ""), {0x0A, 0x01, 's', 0x12, 0x00, 0x2A, 0x00}},
    {"bool true", ActionParam::ofBool("b", true), {0x0A, 0x01, 'b', 0x12, 0x01, 0x01, 0x30, 0x01}},
    {"bool false", ActionParam::ofBool("b", false), {0x0A, 0x01, 'b', 0x12, 0x01, 0x00, 0x30, 0x00}},
    {"binary data",
     ActionParam::ofData("data", kData),
     {0x0A, 0x04, 'd', 'a', 't', 'a', 0x12, 0x03, 0x01, 0x02, 0x03}},
};

Bytes actionBytes(std::string_view name, uint32_t time, uint32_t uid, std::span<const ActionParam> params) {
    std::string out;
    EXPECT_TRUE(buildActionBytes(&out, name, time, uid, params));
    return wire::bytes(out);
}

StarBaseUserActionArg argOf(const Bytes& bytes) {
    StarBaseUserActionArg arg;
    EXPECT_TRUE(arg.ParsePartialFromString(wire::str(bytes)));
    return arg;
}

} // namespace

TEST(UserActions, ArgumentsMatchGoldenBytes) {
    for (const ArgCase& c : kArgCases) {
        const ActionParam params[] = {c.param};
        const Bytes expected =
            wire::cat({{0x0A, 0x01, 'a', 0x10, 0x05}, wire::lfield(3, c.arg), {0x20, 0x07}});
        EXPECT_EQ(wire::hex(actionBytes("a", 5, 7, params)), wire::hex(expected)) << c.label;
    }
}

TEST(UserActions, ActionWithoutArgumentsHasNameTimeAndUid) {
    const Bytes expected = {0x0A, 0x09, 'i', 's',  '_',  'o',  'n',  'l',
                            'i',  'n',  'e', 0x10, 0xE8, 0x07, 0x20, 0x11};
    EXPECT_EQ(wire::hex(actionBytes("is_online", 1000, 17, {})), wire::hex(expected));
}

TEST(UserActions, ArgumentsKeepTheSendersOrder) {
    const ActionParam params[] = {ActionParam::ofInt("objUID", 300), ActionParam::ofInt("x", -1),
                                  ActionParam::ofText("s", "ab")};
    StarBaseUserAction action;
    ASSERT_TRUE(action.ParseFromString(wire::str(actionBytes("building_set_position", 9, 0, params))));
    ASSERT_EQ(action.args_size(), 3);
    EXPECT_EQ(action.args(0).name(), "objUID");
    EXPECT_EQ(action.args(1).name(), "x");
    EXPECT_EQ(action.args(2).name(), "s");
    EXPECT_EQ(action.args(1).int_value(), -1);
    EXPECT_FALSE(action.args(0).has_float_value());
    EXPECT_FALSE(action.args(0).has_string_value());
    EXPECT_FALSE(action.args(0).has_bool_value());
}

TEST(UserActions, TextLimitIsThirtyNineBytes) {
    const std::string fits(39, 'a');
    const std::string tooLong(40, 'a');
    StarBaseUserAction action;
    const ActionParam ok[] = {ActionParam::ofText("t", fits)};
    ASSERT_TRUE(buildAction(&action, "set", 1, 1, ok));
    EXPECT_EQ(action.args(0).string_value(), fits);
    EXPECT_EQ(action.args(0).value(), fits);

    test::LogCapture log;
    const ActionParam refused[] = {ActionParam::ofInt("first", 1), ActionParam::ofText("t", tooLong)};
    EXPECT_FALSE(buildAction(&action, "set", 1, 1, refused));
    // Refused whole: nothing of the action is left to be sent.
    EXPECT_FALSE(action.has_name());
    EXPECT_EQ(action.args_size(), 0);
    EXPECT_TRUE(log.contains("String for UniParam is too long (40), max len is 39"));
    std::string bytes = "stale";
    EXPECT_FALSE(buildActionBytes(&bytes, "set", 1, 1, refused));
    EXPECT_TRUE(bytes.empty());
}

TEST(UserActions, RefusedNamesFailTheAction) {
    const std::string longName(32, 'n');
    const ActionParam cases[] = {ActionParam::ofInt("", 1), ActionParam::ofInt(longName, 1),
                                 ActionParam::ofBool(std::string_view("a\0b", 3), true)};
    for (const ActionParam& param : cases) {
        StarBaseUserAction action;
        const ActionParam params[] = {param};
        test::LogCapture log;
        EXPECT_FALSE(buildAction(&action, "act", 1, 1, params)) << param.name.size();
        EXPECT_EQ(action.args_size(), 0);
    }
    StarBaseUserAction action;
    EXPECT_FALSE(buildAction(&action, "", 1, 1, {}));
    const ActionParam thirtyOne[] = {ActionParam::ofInt(std::string_view(longName).substr(1), 1)};
    EXPECT_TRUE(buildAction(&action, "act", 1, 1, thirtyOne));
}

TEST(UserActions, EngineParametersConvertToArguments) {
    // Each engine parameter writes the same bytes as the matching golden argument.
    struct Case {
        ActionUniParam param;
        size_t golden;
    };
    const Case cases[] = {
        {ActionUniParam("x", int32_t(-1)), 0},
        {ActionUniParam("d", 0.5), 3},
        {ActionUniParam("s", "ab"), 4},
        {ActionUniParam("b", true), 6},
    };
    for (const Case& c : cases) {
        std::optional<ActionParam> param = ActionParam::fromUniParam(c.param);
        ASSERT_TRUE(param.has_value()) << c.golden;
        StarBaseUserAction action;
        ASSERT_TRUE(appendActionArg(&action, *param));
        EXPECT_EQ(wire::hex(action.args(0).SerializeAsString()), wire::hex(kArgCases[c.golden].arg))
            << c.golden;
    }
    // Wide text travels as its UTF-16LE units only, without the terminator.
    ActionUniParam wide("w", "x");
    wide.setWString(u"x\u00e9");
    std::optional<ActionParam> wideParam = ActionParam::fromUniParam(wide);
    ASSERT_TRUE(wideParam.has_value());
    StarBaseUserAction action;
    ASSERT_TRUE(appendActionArg(&action, *wideParam));
    EXPECT_EQ(action.args(0).SerializeAsString(), std::string("\x0a\x01w\x12\x04x\0\xe9\0", 9));
    // A text the parameter refused when it was made is refused here too, never sent empty.
    test::LogCapture log;
    const ActionUniParam longText("s", "0123456789012345678901234567890123456789");
    EXPECT_TRUE(longText.isRefused());
    EXPECT_FALSE(ActionParam::fromUniParam(longText).has_value());
    ActionUniParam longWide("w", "x");
    longWide.setWString(u"01234567890123456789");
    EXPECT_FALSE(ActionParam::fromUniParam(longWide).has_value());
    const ActionUniParam empty("s", "");
    EXPECT_TRUE(ActionParam::fromUniParam(empty).has_value()); // an empty text is a text
    const ActionParam odd[] = {ActionParam::ofWText("w", std::string_view("abc", 3))};
    EXPECT_FALSE(buildAction(&action, "act", 1, 1, odd));
}

TEST(UserActions, ReadingTakesTheFirstPresentTypedValue) {
    struct Case {
        const char* label;
        Bytes arg;
        uint32_t type; // 0: no parameter
        int32_t intValue;
        float floatValue;
        bool boolValue;
        const char* text;
    };
    const Case cases[] = {
        {"int and text",
         wire::cat(
             {wire::lfield(1, std::string("n")), wire::vfield(3, 3), wire::lfield(5, std::string("x"))}),
         ptInt, 3, 0, false, nullptr},
        {"negative int", wire::cat({wire::lfield(1, std::string("n")), wire::vfield(3, -7)}), ptInt, -7, 0,
         false, nullptr},
        {"float and bool",
         wire::cat({wire::lfield(1, std::string("n")), wire::f32field(4, 0x3F000000), wire::vfield(6, 1)}),
         ptFloat, 0, 0.5f, false, nullptr},
        {"bool and text",
         wire::cat(
             {wire::lfield(1, std::string("n")), wire::lfield(5, std::string("x")), wire::vfield(6, 1)}),
         ptBool, 0, 0, true, nullptr},
        {"text", wire::cat({wire::lfield(1, std::string("n")), wire::lfield(5, std::string("hello"))}),
         ptString, 0, 0, false, "hello"},
        {"only raw bytes", wire::cat({wire::lfield(1, std::string("n")), wire::lfield(2, Bytes{1, 2, 3, 4})}),
         0, 0, 0, false, nullptr},
        {"nothing", wire::lfield(1, std::string("n")), 0, 0, 0, false, nullptr},
        {"name too long", wire::cat({wire::lfield(1, std::string(32, 'n')), wire::vfield(3, 1)}), 0, 0, 0,
         false, nullptr},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        const std::optional<ActionUniParam> param = readActionArg(argOf(c.arg));
        if (c.type == 0) {
            EXPECT_FALSE(param.has_value()) << c.label;
            continue;
        }
        ASSERT_TRUE(param.has_value()) << c.label;
        EXPECT_EQ(param->getType(), c.type) << c.label;
        EXPECT_STREQ(param->getName(), "n") << c.label;
        if (c.type == ptInt) {
            EXPECT_EQ(param->getValue<int32_t>(), c.intValue) << c.label;
        } else if (c.type == ptFloat) {
            EXPECT_EQ(param->getValue<float>(), c.floatValue) << c.label;
        } else if (c.type == ptBool) {
            EXPECT_EQ(param->getValue<bool>(), c.boolValue) << c.label;
        } else {
            EXPECT_STREQ(param->getString(), c.text) << c.label;
        }
    }
}

TEST(UserActions, ReadingAnOverlongTextKeepsItEmptyAndLogs) {
    test::LogCapture log;
    const std::optional<ActionUniParam> param = readActionArg(
        argOf(wire::cat({wire::lfield(1, std::string("n")), wire::lfield(5, std::string(40, 't'))})));
    ASSERT_TRUE(param.has_value());
    EXPECT_EQ(param->getType(), uint32_t(ptString));
    EXPECT_STREQ(param->getString(), "");
    EXPECT_TRUE(log.contains("String for UniParam is too long (40), max len is 39"));
}

TEST(UserActions, ReadingWithATallyCountsRefusalsInsteadOfLogging) {
    test::LogCapture log;
    ActionArgRefusals refusals;
    EXPECT_FALSE(readActionArg(argOf(wire::cat({wire::lfield(1, std::string(32, 'n')), wire::vfield(3, 1)})),
                               &refusals));
    EXPECT_FALSE(readActionArg(
        argOf(wire::cat({wire::lfield(1, std::string("t")), wire::lfield(5, std::string(40, 't'))})),
        &refusals));
    const std::optional<ActionUniParam> kept = readActionArg(
        argOf(wire::cat({wire::lfield(1, std::string("k")), wire::lfield(5, std::string(39, 't'))})),
        &refusals);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(std::string(kept->getString()), std::string(39, 't'));
    EXPECT_EQ(refusals.names, 1);
    EXPECT_EQ(refusals.texts, 1);
    EXPECT_STREQ(refusals.firstName.c_str(), std::string(31, 'n').c_str());
    EXPECT_EQ(log.text(), "");
}

TEST(UserActions, TimeIsTheSendersOrNow) {
    struct Case {
        int64_t sender;
        int64_t now;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 1700000000, 1700000000},
        {-5, 1700000000, 1700000000},
        {1600000000, 1700000000, 1600000000},
        {0, -1, 0},
        {0, 0x1'0000'0005, 0xFFFFFFFF},
        {0x1'0000'0000, 1, 0xFFFFFFFF},
        {INT64_MIN, 42, 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(actionTime(c.sender, c.now), c.expected) << c.sender << " " << c.now;
}

TEST(UserActions, RunningNumbersAreConsecutive) {
    ActionCounter counter;
    EXPECT_EQ(counter.take(), 0u);
    counter.start(17);
    EXPECT_EQ(counter.take(), 17u);
    EXPECT_EQ(counter.take(), 18u);
    EXPECT_EQ(counter.take(), 19u);
    EXPECT_EQ(counter.peek(), 20u);
}

TEST(UserActions, RequiredFields) {
    StarBaseUserAction complete;
    const ActionParam params[] = {ActionParam::ofInt("x", 1), ActionParam::ofText("s", "t")};
    ASSERT_TRUE(buildAction(&complete, "add_building", 5, 1, params));
    const wire::RequiredPath<StarBaseUserAction> paths[] = {
        {"name", [](StarBaseUserAction* m) { m->clear_name(); }},
        {"time", [](StarBaseUserAction* m) { m->clear_time(); }},
        {"args.1.name", [](StarBaseUserAction* m) { m->mutable_args(1)->clear_name(); }},
    };
    wire::expectRequiredPaths<StarBaseUserAction>(complete, paths);
}

TEST(UserActions, UnknownArgumentFieldsAreWrittenBack) {
    const Bytes in = wire::cat({wire::vfield(9, 5), wire::lfield(1, std::string("n")), wire::vfield(3, 2)});
    const Bytes out = wire::roundTrip<StarBaseUserActionArg>(in);
    EXPECT_EQ(wire::hex(out), wire::hex(wire::cat({wire::lfield(1, std::string("n")), wire::vfield(3, 2),
                                                   wire::vfield(9, 5)})));
}

} // namespace user_actions_test
