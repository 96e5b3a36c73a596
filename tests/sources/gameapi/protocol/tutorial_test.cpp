#include "proto/event_message.pb.h"
#include "proto/tutorial.pb.h"
#include "sources/gameapi/protocol/rules/tutorial_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace tutorial_test {

using namespace game_logic::tutorial;
using game_logic::event_message::EventMessage;
using game_logic::user_actions::StarBaseUserActionArg;
using namespace gameAPI;
using wire::Bytes;

namespace {

StarBaseUserActionArg intArg(const char* name, int32_t value) {
    StarBaseUserActionArg m;
    m.set_name(name);
    m.set_int_value(value);
    return m;
}

TutorialTypeDescriptor theme(const char* name) {
    TutorialTypeDescriptor m;
    m.set_name(name);
    m.set_start_time(100);
    m.set_update_time(100);
    m.set_complete_steps(2);
    m.set_is_complete(false);
    *m.add_args() = intArg("step", 2);
    return m;
}

Tutorial tutorialWithTheme() {
    Tutorial m;
    m.set_value_1(1);
    *m.add_infos() = theme("TutorialAttack");
    return m;
}

EventMessage eventMessage() {
    EventMessage m;
    m.set_text("t");
    m.set_value(1);
    *m.add_action_args() = intArg("a", 1);
    return m;
}

} // namespace

TEST(Tutorial, RequiredFields) {
    const Tutorial tutorial = tutorialWithTheme();
    const wire::RequiredField fields[] = {
        wire::required<Tutorial>("value_1", tutorial, [](Tutorial* m) { m->clear_value_1(); }),
        wire::required<Tutorial>("infos.0.name", tutorial,
                                 [](Tutorial* m) { m->mutable_infos(0)->clear_name(); }),
        wire::required<Tutorial>("infos.0.start_time", tutorial,
                                 [](Tutorial* m) { m->mutable_infos(0)->clear_start_time(); }),
        wire::required<Tutorial>("infos.0.update_time", tutorial,
                                 [](Tutorial* m) { m->mutable_infos(0)->clear_update_time(); }),
        wire::required<Tutorial>("infos.0.complete_steps", tutorial,
                                 [](Tutorial* m) { m->mutable_infos(0)->clear_complete_steps(); }),
        wire::required<Tutorial>("infos.0.is_complete", tutorial,
                                 [](Tutorial* m) { m->mutable_infos(0)->clear_is_complete(); }),
        wire::required<Tutorial>("infos.0.args.0.name", tutorial,
                                 [](Tutorial* m) { m->mutable_infos(0)->mutable_args(0)->clear_name(); }),
    };
    wire::expectRequired(fields);
}

TEST(Tutorial, CompletionAndDefaults) {
    Tutorial onlyValue;
    ASSERT_TRUE(wire::parses<Tutorial>(wire::vfield(1, 0), &onlyValue));
    EXPECT_EQ(onlyValue.infos_size(), 0);
    EXPECT_FALSE(isTutorialRunning(onlyValue));
    EXPECT_TRUE(onlyValue.flag_2() && onlyValue.flag_3() && onlyValue.flag_4() && onlyValue.flag_5() &&
                onlyValue.flag_6());
    Tutorial running;
    ASSERT_TRUE(wire::parses<Tutorial>(wire::cat({wire::vfield(1, 0), wire::vfield(2, 0)}), &running));
    EXPECT_TRUE(isTutorialRunning(running));
    // Complete themes do not make up for the missing value_1.
    Tutorial noValue = tutorialWithTheme();
    noValue.mutable_infos(0)->set_is_complete(true);
    noValue.clear_value_1();
    EXPECT_FALSE(wire::parses<Tutorial>(wire::bytes(noValue.SerializePartialAsString())));
}

TEST(Tutorial, ThemeStepsAndNames) {
    struct Case {
        uint32_t wire;
        uint32_t held;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {5, 5}, {4294967295u, 4294967295u}};
    for (const Case& c : cases)
        EXPECT_EQ(themeCompleteSteps(c.wire), c.held) << c.wire;
    EXPECT_TRUE(isThemeNameHeld("TutorialAttack5"));
    EXPECT_TRUE(isThemeNameHeld(std::string(31, 'n')));
    EXPECT_FALSE(isThemeNameHeld(std::string(32, 'n')));
    EXPECT_FALSE(isThemeNameHeld(""));
    // Names keep their case: a theme is reported back under exactly the name the server sent.
    for (const char* name : {"TutorialAttack", "tutorialattack", "TUTORIALATTACK"}) {
        TutorialTypeDescriptor parsed;
        ASSERT_TRUE(parsed.ParseFromString(theme(name).SerializeAsString())) << name;
        EXPECT_EQ(parsed.name(), name);
        std::vector<ActionParam> args;
        ASSERT_TRUE(tutorialInfoParams(parsed.name(), false, 1, {}, &args)) << name;
        ASSERT_FALSE(args.empty()) << name;
        EXPECT_EQ(args[0].bytes, name);
    }
}

TEST(Tutorial, ThemeParametersSkipValuelessArguments) {
    TutorialTypeDescriptor t = theme("T");
    t.clear_args();
    StarBaseUserActionArg both = intArg("both", 3);
    both.set_string_value("x");
    *t.add_args() = both;
    StarBaseUserActionArg rawOnly;
    rawOnly.set_name("raw");
    rawOnly.set_value(std::string("\x01\x02", 2));
    *t.add_args() = rawOnly;
    StarBaseUserActionArg text;
    text.set_name("text");
    text.set_string_value("hello");
    *t.add_args() = text;
    const std::vector<ActionUniParam> params = readThemeParams(t);
    ASSERT_EQ(params.size(), 2u);
    EXPECT_STREQ(params[0].getName(), "both");
    EXPECT_EQ(params[0].getType(), uint32_t(ptInt));
    EXPECT_EQ(params[0].getValue<int32_t>(), 3);
    EXPECT_STREQ(params[1].getName(), "text");
    EXPECT_STREQ(params[1].getString(), "hello");
}

TEST(Tutorial, ThemeReportArguments) {
    const ActionUniParam params[] = {ActionUniParam("step", int32_t(4)), ActionUniParam("where", "hq")};
    std::vector<ActionParam> args;
    ASSERT_TRUE(tutorialInfoParams("TutorialAttack", true, 3, params, &args));
    game_logic::user_actions::StarBaseUserAction action;
    ASSERT_TRUE(buildAction(&action, "set_tutorial_info", 10, 1, args));
    ASSERT_EQ(action.args_size(), 5);
    const char* names[] = {"tutorial_name", "is_complete", "complete_steps", "step", "where"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(action.args(i).name(), names[i]);
    EXPECT_EQ(action.args(0).string_value(), "TutorialAttack");
    EXPECT_TRUE(action.args(1).bool_value());
    EXPECT_EQ(action.args(2).int_value(), 3);
    EXPECT_EQ(action.args(3).int_value(), 4);
    EXPECT_EQ(action.args(4).string_value(), "hq");
    test::LogCapture log;
    const ActionUniParam refused[] = {ActionUniParam("w", "0123456789012345678901234567890123456789")};
    EXPECT_FALSE(tutorialInfoParams("T", false, 1, refused, &args));
    EXPECT_TRUE(args.empty());
}

TEST(Tutorial, UnknownFieldsAreWrittenBack) {
    const Bytes in = wire::cat({wire::vfield(20, 1), wire::vfield(1, 5)});
    EXPECT_EQ(wire::hex(wire::roundTrip<Tutorial>(in)),
              wire::hex(wire::cat({wire::vfield(1, 5), wire::vfield(20, 1)})));
}

TEST(EventMessages, RequiredFieldsDefaultsAndUnusedNumber) {
    const wire::RequiredField fields[] = {
        wire::required<EventMessage>("text", eventMessage(), [](EventMessage* m) { m->clear_text(); }),
        wire::required<EventMessage>("value", eventMessage(), [](EventMessage* m) { m->clear_value(); }),
        wire::required<EventMessage>("action_args.0.name", eventMessage(),
                                     [](EventMessage* m) { m->mutable_action_args(0)->clear_name(); }),
    };
    wire::expectRequired(fields);
    EventMessage minimal;
    ASSERT_TRUE(wire::parses<EventMessage>(wire::cat({wire::lfield(1, std::string("t")), wire::vfield(2, 1)}),
                                           &minimal));
    EXPECT_TRUE(minimal.option());
    EXPECT_EQ(minimal.action(), "");
    EXPECT_EQ(minimal.action_args_size(), 0);
    // Field 3 is kept and written back after field 6.
    const Bytes args = wire::lfield(6, wire::lfield(1, std::string("a")));
    const Bytes in =
        wire::cat({wire::lfield(1, std::string("t")), wire::vfield(3, 9), wire::vfield(2, 1), args});
    EXPECT_EQ(wire::hex(wire::roundTrip<EventMessage>(in)),
              wire::hex(wire::cat(
                  {wire::lfield(1, std::string("t")), wire::vfield(2, 1), args, wire::vfield(3, 9)})));
}

} // namespace tutorial_test
