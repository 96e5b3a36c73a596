/*
 * Builds server profile records, loads them into a base and checks the tutorial model that
 * results: which themes and parameters it keeps, which changes it accepts and which actions it
 * sends. The tests get the model from the base that make() returns, drive it, then look at two
 * recorded streams. takeAsserts() hands over the reports raised since its last call and empties
 * the list, while actions() returns the text of what has been sent and leaves it in place. A call
 * that is checked for one exact report therefore needs the earlier ones taken first.
 */
#include "sources/gameapi/logic/tutorial/tutorial.h"

#include "native/network/protocol/answer_caps.h"
#include "native/network/protocol/answer_door.h"
#include "proto/tutorial.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <functional>

namespace tutorial_model_test {

using gameAPI::Building;
using gameAPI::StarBase;
using gameAPI::Tutorial;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace tut = game_logic::tutorial;
using Asserts = std::vector<std::string>;

// A theme record: name, completed steps, completed flag.
void addTheme(tut::Tutorial* record, const std::string& name, uint32_t steps, bool complete) {
    // The two times are fixed so that the load test can expect 100 and 200 back from the model.
    auto* theme = record->add_infos();
    theme->set_name(name);
    theme->set_start_time(100);
    theme->set_update_time(200);
    theme->set_complete_steps(steps);
    theme->set_is_complete(complete);
}

// Puts the PvP limits of the tutorial in the config and supplies a loaded tutorial that most cases
// start from.
class TutorialModelTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        // The limits must be in place before a test reads the PvP getters: the count left is this
        // 3 less the attacks in the profile, and never below zero.
        plist::Elem attack = install(config::getIndexByName("attack"));
        attack.addInt("tutorial_pvp_count", 3);
        attack.addInt("tutorial_pvp_max_war_points", 40);
    }
    // The record of the mode's tutorial, running.
    static tut::Tutorial* record(ProfileBuilder& builder, bool attackMode) {
        // Attack mode keeps its tutorial inside its own mode data, the other modes used here at
        // the top level of the profile. The mutable accessors create the record when it is absent,
        // which is what separates these profiles from one without a tutorial.
        tut::Tutorial* tutorial = attackMode
                                      ? builder.edit().mutable_attack_mode_data()->mutable_tutorial_data()
                                      : builder.edit().mutable_tutorial_data();
        tutorial->set_value_1(0);
        tutorial->set_tutorial_complete(false);
        return tutorial;
    }
    // Loads three themes of which two survive, so "module_tutorial" ends up at index 1 and not 2.
    // The pointer belongs to the base made here and must not be used once that base is released or
    // replaced.
    Tutorial* ownTutorial() {
        ProfileBuilder builder(pd::MODE_OWN);
        // The 5 crystals are the opening balance that the grant test adds to.
        builder.storage(1, Building::btHeadquarters, {2000, 10, 10, 0, 0, 1}).crystals(5);
        builder.edit().set_pvp_attack_count(1);
        tut::Tutorial* tutorial = record(builder, false);
        // Zero steps are stored on purpose: the model is expected to raise them to 1 on loading.
        addTheme(tutorial, "TutorialBuild", 0, false);
        auto* arg = tutorial->mutable_infos(0)->add_args();
        arg->set_name("count");
        arg->set_int_value(7);
        arg = tutorial->mutable_infos(0)->add_args();
        arg->set_name("label");
        arg->set_string_value(std::string(40, 'x')); // too long to hold: left out
        arg = tutorial->mutable_infos(0)->add_args();
        arg->set_name("stage1done");
        arg->set_bool_value(true);
        addTheme(tutorial, std::string(32, 'n'), 1, false); // a name too long: left out
        // Five steps give the tests a theme whose progress a smaller number must not lower.
        addTheme(tutorial, "module_tutorial", 5, false);
        return make(builder.build())->getTutorial();
    }
};

// With no tutorial record in the profile the model still exists and answers: no themes, no regs,
// and the full PvP count of 3, as no attack has been made.
TEST_F(TutorialModelTest, WithoutARecordTheTutorialDoesNotRun) {
    test::LogCapture log;
    Tutorial* tutorial = make(ProfileBuilder(pd::MODE_OWN).build())->getTutorial();
    EXPECT_FALSE(tutorial->isActive());
    EXPECT_EQ(tutorial->getNumThemes(), 0);
    EXPECT_EQ(tutorial->getNumRegs(), 0);
    EXPECT_EQ(tutorial->getTutorialPvpCount(), 3);
    EXPECT_TRUE(log.contains("didn't get tutorial in mode: 'mode_own'!"));
    // The same call with zero amounts succeeds on a running tutorial, so the false here comes from
    // the tutorial being inactive and not from the amounts.
    EXPECT_FALSE(tutorial->addNecessaryResources(0, 0, 0));
    EXPECT_EQ(takeAsserts(), Asserts{"tutorialIsActive"});
}

TEST_F(TutorialModelTest, LoadedThemesAndParameters) {
    Tutorial* tutorial = ownTutorial();
    EXPECT_TRUE(tutorial->isActive());
    EXPECT_EQ(tutorial->getNumRegs(), 1);
    EXPECT_EQ(tutorial->getTutorialPvpCount(), 2); // 3 less the one made
    EXPECT_EQ(tutorial->getTutorialPvpMaxWarPoints(), 40);
    ASSERT_EQ(tutorial->getNumThemes(), 2);
    EXPECT_STREQ(tutorial->getThemeName(0), "TutorialBuild");
    EXPECT_EQ(tutorial->getThemeCompleteSteps(0), 1); // 0 loads as 1
    EXPECT_EQ(tutorial->getThemeStartTime(0), 100);
    EXPECT_EQ(tutorial->getThemeUpdateTime(0), 200);
    EXPECT_EQ(tutorial->getThemeIndex("module_tutorial"), 1);
    // Names are compared with regard to case.
    EXPECT_EQ(tutorial->getThemeIndex("Module_tutorial"), -1);
    EXPECT_EQ(tutorial->getThemeIndex(""), -1);
    EXPECT_EQ(tutorial->getThemeParamInt(0, "count", -1), 7);
    EXPECT_TRUE(tutorial->getThemeParamBool(0, "stage1done", false));
    // The 40-character label was dropped while loading, so reading it is the same as reading a
    // parameter that never existed: the fallback, without a report.
    EXPECT_STREQ(tutorial->getThemeParamString(0, "label", "none"), "none");
    EXPECT_EQ(tutorial->getThemeParamInt(0, nullptr, -1), -1);
    // Taken here to show that the missing label and the null name were silent, before the bad
    // indexes below start to raise reports.
    EXPECT_EQ(takeAsserts(), Asserts{});
    EXPECT_EQ(tutorial->getThemeParamInt(5, "count", -1), -1);
    EXPECT_STREQ(tutorial->getThemeName(-1), "");
    // The parentheses pick the vector constructor that takes a count: two copies of one text, one
    // for each bad index. Braces would not mean the same.
    EXPECT_EQ(takeAsserts(), Asserts(2, "Invalid tutorial theme index!"));
}

// Parameters come from the server and from scripts: a read of more bytes than stored, or a name
// a parameter cannot hold, is refused with a report and the fallback, never fatally.
TEST_F(TutorialModelTest, ParametersThatCannotBeReadGiveTheFallback) {
    Tutorial* tutorial = ownTutorial();
    // The two letters and the terminating zero make the three bytes, one too few for a four-byte
    // int.
    ASSERT_TRUE(tutorial->setThemeParamString(0, "hint", "ab")); // three bytes stored
    // Clears the list so that the first case sees only its own report.
    takeAsserts();
    // A name of 32 characters is the shortest one refused, and 31 is the longest that fits.
    const std::string longName(32, 'p');
    const std::string longestName(31, 'p');
    const char* kSize = "!\"Data size invalid!\"";
    const char* kName = "Invalid tutorial theme param name!";
    // A read works when at least as many bytes are stored as the wanted type needs. The int 7 can
    // be read as a bool and gives true, but the one-byte bool cannot fill an int or a float. An
    // overlong name is silent when read, since no parameter can carry it, and reported when set.
    // The last two cases depend on their order: the read expects the 9 that the set before it
    // stored.
    const struct {
        const char* name;
        // Returning double lets int, bool and float calls share one table: true compares as 1, and
        // a refused set as 0.
        std::function<double()> call;
        double expected;
        const char* report; // null: none
    } cases[] = {
        {"an int read as an int", [&] { return tutorial->getThemeParamInt(0, "count", -1); }, 7, nullptr},
        {"an int read as a bool", [&] { return tutorial->getThemeParamBool(0, "count", false); }, 1, nullptr},
        {"a bool read as an int", [&] { return tutorial->getThemeParamInt(0, "stage1done", -1); }, -1, kSize},
        {"a bool read as a float", [&] { return tutorial->getThemeParamFloat(0, "stage1done", 2.5f); }, 2.5,
         kSize},
        {"a short text read as an int", [&] { return tutorial->getThemeParamInt(0, "hint", -3); }, -3, kSize},
        {"a name too long to read", [&] { return tutorial->getThemeParamInt(0, longName.c_str(), -4); }, -4,
         nullptr},
        {"a name too long to set (int)", [&] { return tutorial->setThemeParamInt(0, longName.c_str(), 1); },
         0, kName},
        {"a name too long to set (bool)",
         [&] { return tutorial->setThemeParamBool(0, longName.c_str(), true); }, 0, kName},
        {"a name too long to set (float)",
         [&] { return tutorial->setThemeParamFloat(0, longName.c_str(), 1.0f); }, 0, kName},
        {"a name too long to set (text)",
         [&] { return tutorial->setThemeParamString(0, longName.c_str(), "x"); }, 0, kName},
        {"the longest name set", [&] { return tutorial->setThemeParamInt(0, longestName.c_str(), 9); }, 1,
         nullptr},
        {"the longest name read", [&] { return tutorial->getThemeParamInt(0, longestName.c_str(), -1); }, 9,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
        // The fatal flags have to be looked at before takeAsserts() below, which empties this
        // list.
        for (const auto& raised : mAsserts->raised())
            EXPECT_FALSE(raised.fatal) << raised.expression;
        EXPECT_EQ(takeAsserts(), c.report ? Asserts{c.report} : Asserts{});
    }
}

// A real change sends one action holding the whole theme, with the parameters it has at that
// moment. Calls that change nothing still return true but send nothing, and refused calls return
// false or -1 with a report.
TEST_F(TutorialModelTest, ChangesAreReportedWithTheWholeTheme) {
    Tutorial* tutorial = ownTutorial();
    // Steps only move forward: theme 1 stands at 5, so a request for 2 is accepted and ignored.
    EXPECT_TRUE(tutorial->setThemeCompleteSteps(1, 2)); // below 5: nothing
    // Theme 0 was loaded at step 1, so 2 is progress and is sent. Its action carries count and
    // stage1done, but no label, because that one was left out on loading.
    EXPECT_TRUE(tutorial->setThemeCompleteSteps(0, 2));
    EXPECT_TRUE(tutorial->setThemeComplete(1, true));
    EXPECT_TRUE(tutorial->setThemeComplete(1, true)); // unchanged: nothing
    EXPECT_TRUE(tutorial->setThemeParamBool(1, "stage1done", true));
    EXPECT_FALSE(tutorial->setThemeParamString(1, "label", std::string(40, 'y').c_str()));
    EXPECT_FALSE(tutorial->setThemeParamInt(1, "", 1));
    EXPECT_FALSE(tutorial->setThemeComplete(9, true));
    EXPECT_EQ(tutorial->addNewTheme("TutorialBuild"), -1);
    EXPECT_EQ(tutorial->addNewTheme("TutorialAttack"), 2);
    EXPECT_EQ(tutorial->addNewTheme(std::string(32, 'a').c_str()), -1);
    // Four actions come from the eleven calls. The two for module_tutorial differ by the parameter
    // set in between, which shows that each text is built when its change happens.
    EXPECT_EQ(actions(),
              "set_tutorial_info(tutorial_name=TutorialBuild,is_complete=false,complete_steps=2,"
              "count=7,stage1done=true);"
              "set_tutorial_info(tutorial_name=module_tutorial,is_complete=true,complete_steps=5);"
              "set_tutorial_info(tutorial_name=module_tutorial,is_complete=true,complete_steps=5,"
              "stage1done=true);"
              "set_tutorial_info(tutorial_name=TutorialAttack,is_complete=false,complete_steps=1)");
    // One report for each of the five refused calls, in the order of the calls.
    EXPECT_EQ(takeAsserts(), (Asserts{"Invalid string value!", "Invalid tutorial theme param name!",
                                      "Invalid tutorial theme index!", "Theme already exists!",
                                      "Invalid tutorial theme name!"}));
    // A theme added by a script starts at the server's current time, not at zero.
    EXPECT_EQ(tutorial->getThemeStartTime(2), kServerNow);
}

// Scripts add themes up to what a load keeps: a theme past them would not come back with the next
// answer, and each added theme is looked up by name among all the others.
TEST_F(TutorialModelTest, ScriptsAddThemesUpToWhatALoadKeeps) {
    Tutorial* tutorial = ownTutorial();
    // Filling starts after the loaded themes, so each new theme must get the index i that equals
    // the number of themes held before it.
    const int loaded = tutorial->getNumThemes();
    for (int i = loaded; i < Tutorial::kMaxThemes; ++i)
        ASSERT_EQ(tutorial->addNewTheme(("theme" + std::to_string(i)).c_str()), i);
    const std::string sent = actions();
    // Capturing begins after the filling, so the count below covers the refused theme alone.
    const test::LogCapture log;
    EXPECT_EQ(tutorial->addNewTheme("oneMore"), -1);
    EXPECT_EQ(tutorial->getNumThemes(), Tutorial::kMaxThemes);
    EXPECT_EQ(tutorial->getThemeIndex("oneMore"), -1);
    EXPECT_EQ(log.countOf("oneMore"), 1u);
    EXPECT_EQ(actions(), sent);                            // the refused theme is not reported
    // The list is full here, yet the duplicate is what gets reported, so the name is checked
    // before the number of themes. Reaching the cap itself is logged and raises no report, which
    // is why only one is expected below.
    EXPECT_EQ(tutorial->addNewTheme("TutorialBuild"), -1); // a held name is refused as before
    EXPECT_EQ(takeAsserts(), (Asserts{"Theme already exists!"}));
}

// A payout's handler that releases the base ends the grant: nothing more is paid or sent.
TEST_F(TutorialModelTest, AGrantStopsWhereAPayoutsHandlerReleasedTheBase) {
    // The grant pays 5 crystals and 10 titan, so both events fire on the way. Releasing the base
    // in either handler must make the call return false before the action is sent.
    for (const char* event : {"onCrystalsChange", "onChangeResourcesCount"}) {
        SCOPED_TRACE(event);
        // Made anew in each round, since the previous base is gone. After the grant this pointer
        // is dangling and is not touched again.
        Tutorial* tutorial = ownTutorial();
        releaseOn(event);
        // Drops what was recorded during setup, so that the empty text below speaks for the grant
        // alone.
        mRecorder.clear();
        EXPECT_FALSE(tutorial->addNecessaryResources(5, 10, 0));
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(actions(), "");
        // Replaces the releasing handler with an empty one. Otherwise the crystals handler would
        // end the second round too, before the resources event was reached.
        hookOn(event, [] {});
    }
    takeAsserts();
}

TEST_F(TutorialModelTest, NativeActions) {
    Tutorial* tutorial = ownTutorial();
    // A grant of nothing succeeds and sends nothing.
    EXPECT_TRUE(tutorial->addNecessaryResources(0, 0, 0));
    EXPECT_EQ(actions(), "");
    EXPECT_TRUE(tutorial->addNecessaryResources(5, 10, 0));
    // The opening 5 crystals plus the 5 granted.
    EXPECT_EQ(mBase->getCrystals(), 10);
    tutorial->tutorialRemoveBuilding(42);
    tutorial->resetBaseToDefault();
    tutorial->setTutorialComplete();
    EXPECT_FALSE(tutorial->isActive());
    // The amounts are sent as asked, with the zero energy included.
    EXPECT_EQ(actions(),
              "tutorial_add_necessary_resources(crystals=5,titan=10,energy=0);remove_building(objUID=42);"
              "set_hq_level;set_tutorial_complete");
    EXPECT_STREQ(Tutorial::getInfo_getReferenceMissionName(0), "tutorial01");
    EXPECT_STREQ(Tutorial::getInfo_getReferenceMissionName(1), "");
    // There is one reference mission, so index 1 is already out of range and gives an empty name
    // with this report.
    EXPECT_EQ(takeAsserts(), Asserts{"index >= 0 && index < getInfo_getReferenceNumMissions()"});

    // On a visited base the tutorial can be active, but completing it has no effect: it is still
    // active after the call, unlike the player's own above.
    ProfileBuilder guest(pd::MODE_GUEST);
    record(guest.modeRecords(), false);
    tutorial = make(guest.build())->getTutorial();
    ASSERT_TRUE(tutorial->isActive());
    tutorial->setTutorialComplete();
    EXPECT_TRUE(tutorial->isActive());
}

// Only open attack themes are completed when the attack reaches its finishing status. Attack2 is
// already complete and so is not sent again, and TutorialBuild is not an attack theme and stays
// open.
TEST_F(TutorialModelTest, TheTutorialAttackCompletesItsOpenThemes) {
    ProfileBuilder builder(pd::MODE_ATTACK);
    builder.modeRecords();
    builder.edit().mutable_attack_mode_data()->set_pvp_attack_count(5);
    tut::Tutorial* tutorial = record(builder, true);
    addTheme(tutorial, "TutorialAttack", 1, false);
    addTheme(tutorial, "TutorialAttack2", 3, true);
    addTheme(tutorial, "TutorialAttack4", 2, false);
    addTheme(tutorial, "TutorialBuild", 1, false);
    StarBase* attack = make(builder.build());
    Tutorial* model = attack->getTutorial();
    ASSERT_EQ(model->getNumThemes(), 4);
    EXPECT_EQ(model->getTutorialPvpCount(), 0); // 3 less 5, floored
    // The status is set before the event is sent because the event carries no data, so the handler
    // has to read it from the attack info. A battle in progress completes nothing.
    attack->getAttackInfo()->setStatus(gameAPI::AttackInfo::sBattle);
    event::send(EVENT_ATTACK_STATUS_CHANGED, nullptr);
    EXPECT_EQ(actions(), "");
    attack->getAttackInfo()->setStatus(gameAPI::AttackInfo::sFinishing);
    event::send(EVENT_ATTACK_STATUS_CHANGED, nullptr);
    EXPECT_TRUE(model->isThemeComplete(0));
    EXPECT_TRUE(model->isThemeComplete(2));
    EXPECT_FALSE(model->isThemeComplete(3));
    // Completing a theme leaves its step count as it was, 1 and 2 here.
    EXPECT_EQ(actions(),
              "set_tutorial_info(tutorial_name=TutorialAttack,is_complete=true,complete_steps=1);"
              "set_tutorial_info(tutorial_name=TutorialAttack4,is_complete=true,complete_steps=2)");
}

// A theme whose parameters pass their cap is refused at the answer door: it is not loaded, and its
// name can neither be added again nor sent, so the server's record is never overwritten by a cut
// copy or a fresh theme. A theme at the cap loads whole.
TEST_F(TutorialModelTest, AThemePastItsParameterCapIsRefusedWhole) {
    ProfileBuilder builder(pd::MODE_OWN);
    builder.storage(1, Building::btHeadquarters, {2000, 10, 10, 0, 0, 1});
    tut::Tutorial* tutorial = record(builder, false);
    // One theme is a single parameter over the cap of 256 and the other exactly at it, so the two
    // sides of the limit are tested in one answer.
    const struct {
        const char* name;
        uint32_t params;
    } themes[] = {{"TutorialBuild", answer_caps::kTutorialThemeParams + 1},
                  {"module_tutorial", answer_caps::kTutorialThemeParams}};
    for (const auto& theme : themes) {
        addTheme(tutorial, theme.name, 1, false);
        for (uint32_t i = 0; i < theme.params; ++i) {
            // The arguments go to the theme added last, in this same round.
            auto* arg = tutorial->mutable_infos(tutorial->infos_size() - 1)->add_args();
            arg->set_name("p" + std::to_string(i));
            arg->set_int_value(int32_t(i));
        }
    }
    // The cap is applied by answer_door::parse() while it reads bytes, so the profile has to be
    // serialized first. Handing the built record straight to make() would skip that step.
    const std::string bytes = builder.build().SerializeAsString();
    const test::LogCapture log;
    pd::ProfileData answer;
    ASSERT_TRUE(answer_door::parse(answer, bytes.data(), bytes.size()));
    // The refused record stays in its place in the list, emptied of its arguments and marked,
    // which lets the model know its name and block it.
    EXPECT_EQ(answer.tutorial_data().infos(0).args_size(), 0);
    EXPECT_TRUE(answer_door::refused(answer.tutorial_data().infos(0)));
    EXPECT_FALSE(answer_door::refused(answer.tutorial_data().infos(1)));
    Tutorial* model = make(answer)->getTutorial();
    // The refused theme takes no index, so module_tutorial moves from position 1 in the answer to
    // 0 in the model.
    ASSERT_EQ(model->getNumThemes(), 1);
    EXPECT_STREQ(model->getThemeName(0), "module_tutorial");
    // With names from p0 on, p255 is the 256th and last parameter, so finding it shows that
    // nothing was cut.
    EXPECT_EQ(model->getThemeParamInt(0, "p255", -1), 255);
    EXPECT_EQ(model->getThemeIndex("TutorialBuild"), -1);
    EXPECT_TRUE(model->isThemeRefused("TutorialBuild"));
    EXPECT_FALSE(model->isThemeRefused("module_tutorial"));
    EXPECT_EQ(model->addNewTheme("TutorialBuild"), -1);
    EXPECT_EQ(model->getNumThemes(), 1);
    // Neither the load nor the refused add may send anything, since that would replace the record
    // the server still holds.
    EXPECT_EQ(actions(), "");
    // The capture covers the parse, the load and the add, and each of these messages must appear
    // exactly once.
    EXPECT_EQ(log.countOf("TutorialTypeDescriptor.args passed its cap of 256 in 1 record(s), refused whole"),
              1u)
        << log.text();
    EXPECT_EQ(log.countOf("1 tutorial theme(s) refused"), 1u) << log.text();
    EXPECT_EQ(log.countOf("the answer's theme was refused"), 1u) << log.text();
}

} // namespace tutorial_model_test
