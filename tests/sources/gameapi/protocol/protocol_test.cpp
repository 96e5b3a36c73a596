#include "sources/gameapi/protocol/protocol.h"

#include "native/common/config.h"
#include "native/core/event.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/gs_protocol.pb.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/protocol/profile_client_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/game_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace protocol_test {

using namespace gameAPI::protocol;
namespace profile = gameAPI::profile;
using Asserts = std::vector<std::string>;

// An entry that does not parse keeps its place as "<undecodable>", so a comparison fails visibly
// instead of coming up one name short.
std::vector<std::string> pendingNames() {
    std::vector<std::string> names;
    for (const auto& value : getPendingActions().values()) {
        game_logic::user_actions::StarBaseUserAction action;
        names.push_back(action.ParseFromString(value.value()) ? action.name() : "<undecodable>");
    }
    return names;
}

// Joins the actions with ";" in queue order, arguments included; an empty queue gives an empty
// string. Gathered star port runs and building hits do not show here until they have become
// actions.
std::string pendingText() {
    std::string text;
    for (const auto& value : getPendingActions().values())
        text += (text.empty() ? "" : ";") + test::describeAction(value.value());
    return text;
}

// The index must be within the queue. A parse failure is recorded but does not stop the test, so
// the caller may go on with an incomplete message.
game_logic::user_actions::StarBaseUserAction pendingAction(int index) {
    game_logic::user_actions::StarBaseUserAction action;
    EXPECT_TRUE(action.ParseFromString(getPendingActions().values(index).value()));
    return action;
}

// The error events the protocol posts: their error codes, in order.
class ErrorRecorder : public event::Listener {
public:
    // The event's data is read as a GSProtocol::Response and may be null, which is recorded as
    // code -1 without a request. The second list tells errors that came from a request from those
    // the protocol raised by itself.
    void onEvent(uint8_t, void* data) override {
        const auto* response = static_cast<const GSProtocol::Response*>(data);
        codes.push_back(response ? response->errorCode : -1);
        withRequest.push_back(response && response->request);
    }
    std::vector<int> codes;
    std::vector<bool> withRequest;
};

// The protocol over the star-base fixture: configs, a fixed server clock, the profile started
// and the root queue made; sends are answered in the process.
class ProtocolTest : public test::StarBaseFixture {
protected:
    // The root queue is made before the first reset, and the recorder is cleared after it, so that
    // a send made by the reset is not counted. The listener comes last: errors count from here on.
    void SetUp() override {
        StarBaseFixture::SetUp();
        vary::QueueInfo root = {16, 0.0f, 1.0f, "VARY_ROOT_QUEUE"};
        vary::createQueue(profile::kRootVaryQueue, root);
        reset();
        mRecorder.clear();
        event::registerListener(EVENT_GAME_SERVER_ERROR, &mErrors);
    }
    // The listener is a member of this fixture, so it has to be unregistered before the fixture is
    // destroyed. The base is detached from the profile before the parent's teardown runs.
    void TearDown() override {
        event::unregisterListener(EVENT_GAME_SERVER_ERROR, &mErrors);
        profile::setStarBase(nullptr);
        StarBaseFixture::TearDown();
    }
    // Leaves the recorder alone, so actions sent by the reset stay in it; tests that compare the
    // full record must have nothing pending at this point or clear it themselves. The parameter
    // first is the number the next built action takes.
    void start(int mode, bool onlineInAttack = false, uint32_t first = 1) {
        reset();
        init(mode, onlineInAttack, "proto_gs_api/star_base/owner/apply_actions", 1000, first);
    }

    ErrorRecorder mErrors;
};

TEST_F(ProtocolTest, TablesHoldTheWireNamesInOrder) {
    // Literal indexes pin the entries at the table ends: with 126 the last name, 127 must give an
    // empty string and not a null pointer or a neighbour's name. A negative index gives an empty
    // string too.
    const struct {
        ActionTable table;
        int action;
        const char* name;
    } cases[] = {
        {atStarBase, sbaAddBuilding, "add_building"},
        {atStarBase, sbaResourceBuyV2, "resource_buy_v2"},
        {atStarBase, 65, "purchase_background"},
        {atStarBase, 66, "set_background_id"},
        {atStarBase, sbaAgreementsView, "agreements_view"},
        {atStarBase, 126, "destroy_tower"},
        {atStarBase, 127, ""},
        {atDeveloper, sbdaAddBuilding, "add_building"},
        {atDeveloper, 42, "remove_tile"},
        {atDeveloper, 43, ""},
        {atEditor, sbeaBuildingSetPosition, "building_set_position"},
        {atEditor, 5, "decoration_remove_position"},
        {atEditor, 6, ""},
        {atTutorialAttack, 0, "set_tutorial_info"},
        {atTutorialAttack, 1, ""},
        {atAttack, 0, "unit_spawn"},
        {atAttack, aaBuildingHit, "building_hit"},
        {atAttack, 9, "hero_damage"},
        {atAttack, 10, ""},
        {atMiscellaneous, 0, "special_offer_set_player_see"},
        {atMiscellaneous, 3, "collect_corporation_join_reward"},
        {atMiscellaneous, 4, ""},
        {atDeveloper, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(getActionName(c.table, c.action), c.name) << c.table << " " << c.action;
}

// Each table sends its last entry and refuses the one past it, in its own mode.
TEST_F(ProtocolTest, TableEndsAreSentAndThePastEndRefused) {
    typedef bool (*Sender)(int, const Param*, int);
    // count is the size of the table, so count - 1 is the last valid action and count the first
    // refused one. Changing a table's length means changing its row here.
    const struct {
        Sender send;
        int mode;
        int count;
        const char* last;
        const char* refusal;
    } cases[] = {
        {&starBaseAction, profile::modeOwn, 127, "destroy_tower", "action < numStarBaseActions"},
        {&starBaseDeveloperAction, profile::modeDeveloper, 43, "remove_tile",
         "action < numStarBaseDeveloperActions"},
        {&starBaseEditorAction, profile::modeEditor, 6, "decoration_remove_position",
         "action < numStarBaseEditorActions"},
        {&tutorialAttackAction, profile::modeAttack, 1, "set_tutorial_info",
         "action < numTutorialAttackActions"},
        {&attackAction, profile::modeAttack, 10, "hero_damage",
         "action < numAttackActions && action != aaBuildingHit"},
        {&miscAction, profile::modeOwn, 4, "collect_corporation_join_reward",
         "action < numMiscellaneousActions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        start(c.mode, false, 7);
        EXPECT_TRUE(c.send(c.count - 1, nullptr, 0));
        EXPECT_FALSE(c.send(c.count, nullptr, 0));
        EXPECT_FALSE(c.send(-1, nullptr, 0));
        // Both count and -1 are refused under the same condition, hence the text twice.
        EXPECT_EQ(takeAsserts(), Asserts(2, c.refusal));
        EXPECT_EQ(pendingNames(), std::vector<std::string>{c.last});
        // Started at 7 with one action queued, the next number is 8: the two refused calls took
        // none.
        EXPECT_EQ(getActionNumber(), 8u);
    }
    // The hit has a name in the attack table but cannot be sent through attackAction(); hits go
    // through addBuildingDamage(), which sums them for each building.
    start(profile::modeAttack);
    EXPECT_FALSE(attackAction(aaBuildingHit));
    EXPECT_EQ(takeAsserts(), Asserts{"action < numAttackActions && action != aaBuildingHit"});
}

TEST_F(ProtocolTest, EachTableQueuesOnlyInItsMode) {
    // All six senders are called in every mode, and queued names the ones that get through. Attack
    // mode serves two tables, the attack's and the tutorial's, as own mode serves the star base
    // and miscellaneous ones. Only miscAction() reports a wrong mode by returning false; the
    // others return true even when they queue nothing.
    const struct {
        int mode;
        bool started;
        const char* queued;
        bool miscResult;
    } cases[] = {
        {profile::numModes, false, "", false},
        {profile::modeOwn, true, "set_hq_level;set_country_code", true},
        {profile::modeGuest, true, "", false},
        {profile::modeAttack, true, "merc_spawn;set_tutorial_info", false},
        {profile::modeReplay, true, "", false},
        {profile::modeDeveloper, true, "drop_epic_state", false},
        {profile::modeEditor, true, "reset_positions", false},
    };
    for (const auto& c : cases) {
        reset();
        if (c.started) start(c.mode);
        EXPECT_TRUE(starBaseAction(sbaSetHqLevel));
        EXPECT_TRUE(starBaseDeveloperAction(sbdaDropEpicState));
        EXPECT_TRUE(starBaseEditorAction(sbeaResetPositions));
        EXPECT_TRUE(attackAction(aaMercSpawn));
        EXPECT_TRUE(tutorialAttackAction(taaSetTutorialInfo, nullptr, 0));
        EXPECT_EQ(miscAction(maSetCountryCode), c.miscResult) << c.mode;
        EXPECT_EQ(pendingText(), c.queued) << "mode " << c.mode;
        // Only the developer and editor senders assert on a wrong mode. Their order here follows
        // the calls above, so developer mode leaves just the editor's assert and the other way
        // round.
        Asserts raised;
        if (c.mode != profile::modeDeveloper) raised.push_back("gMode == StarBase::modeDeveloper");
        if (c.mode != profile::modeEditor) raised.push_back("gMode == StarBase::modeEditor");
        EXPECT_EQ(takeAsserts(), raised) << "mode " << c.mode;
    }
}

TEST_F(ProtocolTest, CountsOutsideTheRangeAreRefused) {
    start(profile::modeOwn);
    // Seven parameters, one more than the plain form takes: 6 pass, while 7, -1 and a null array
    // with a count of 1 are all refused with the same assert.
    const Param params[7] = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}, {"g", 7}};
    EXPECT_FALSE(starBaseAction(sbaSetHqLevel, params, 7));
    EXPECT_FALSE(starBaseAction(sbaSetHqLevel, params, -1));
    EXPECT_FALSE(starBaseAction(sbaSetHqLevel, nullptr, 1));
    EXPECT_EQ(takeAsserts(), Asserts(3, "count >= 0 && count <= 6"));
    EXPECT_TRUE(starBaseAction(sbaSetHqLevel, params, 6));
    EXPECT_TRUE(starBaseActionArray(sbaSetTutorialInfo, params, 7)); // the array form takes more
    EXPECT_EQ(pendingText(), "set_hq_level(a=1,b=2,c=3,d=4,e=5,f=6);"
                             "set_tutorial_info(a=1,b=2,c=3,d=4,e=5,f=6,g=7)");
}

// The bytes of one argument, per parameter type, as the server receives them.
TEST_F(ProtocolTest, ArgumentsHaveTheirGoldenBytes) {
    Param wide("w", int32_t(0));
    wide.setWString(u"abc");
    // Each row sends one parameter through the real queue and compares the serialized argument
    // byte for byte, so a change in field order or number format fails here even if it would still
    // parse.
    const struct {
        const char* what;
        Param param;
        // Lengths are passed explicitly because the data holds zero bytes, at which a string made
        // from a bare literal would end. Literals are split where a letter such as "a" follows a
        // hex escape, since the compiler would otherwise read it as part of the escape.
        std::string bytes;
    } cases[] = {
        {"int", Param("n", int32_t(7)), std::string("\x0a\x01n\x12\x04\x07\0\0\0\x18\x07", 11)},
        {"negative int", Param("n", int32_t(-2)),
         std::string("\x0a\x01n\x12\x04\xfe\xff\xff\xff\x18\xfe\xff\xff\xff\xff\xff\xff\xff\xff\x01", 20)},
        {"float", Param("n", 1.5f), std::string("\x0a\x01n\x12\x04\0\0\xc0\x3f\x25\0\0\xc0\x3f", 14)},
        {"double narrowed", Param("n", 0.1),
         std::string("\x0a\x01n\x12\x04\xcd\xcc\xcc\x3d\x25\xcd\xcc\xcc\x3d", 14)},
        {"bool", Param("n", true), std::string("\x0a\x01n\x12\x01\x01\x30\x01", 8)},
        {"string", Param("n", "ab"),
         std::string("\x0a\x01n\x12\x02"
                     "ab\x2a\x02"
                     "ab",
                     11)},
        {"wide string", wide,
         std::string("\x0a\x01w\x12\x06"
                     "a\0b\0c\0",
                     11)},
    };
    start(profile::modeOwn);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        start(profile::modeOwn, false, 300);
        ASSERT_TRUE(starBaseAction(sbaSetHqLevel, &c.param, 1));
        const auto action = pendingAction(0);
        // Fatal on purpose: args(0) below needs the argument to exist.
        ASSERT_EQ(action.args_size(), 1);
        EXPECT_EQ(action.args(0).SerializeAsString(), c.bytes);
    }
    // The whole action: name, the server's time, the argument, the number.
    reset();
    // 300 is above 127, so protobuf needs two bytes for the number and the check covers more than
    // the one-byte case.
    start(profile::modeOwn, false, 300);
    ASSERT_TRUE(starBaseAction(sbaEnableBoost, {Param("objUID", int32_t(5))}));
    const std::string time = "\x10\x80\xe2\xcf\xaa\x06"; // 1700000000
    // The length 14 is the 2 leading bytes plus the 12 letters of the name. The literal is split
    // after the escape because "e" is a hex digit too.
    EXPECT_EQ(getPendingActions().values(0).value(),
              std::string("\x0a\x0c"
                          "enable_boost",
                          14) +
                  time + std::string("\x1a\x10\x0a\x06objUID\x12\x04\x05\0\0\0\x18\x05", 18) +
                  "\x20\xac\x02");
}

TEST_F(ProtocolTest, AnActionWithARefusedArgumentIsNotQueuedAndTakesNoNumber) {
    // Made as an integer and then switched to wide text by setWString(). The 25 units are more
    // than an argument takes.
    Param longWide("w", int32_t(0));
    std::u16string units(25, u'x');
    longWide.setWString(units.c_str());
    const struct {
        const char* what;
        Param param;
    } cases[] = {
        {"text too long", Param("text", "0123456789012345678901234567890123456789")},
        {"wide text too long", longWide},
        {"no name", Param("", int32_t(1))},
    };
    // One bad argument drops the whole action. The number has to stay at 20 through all three
    // refusals, or the server would see a gap in the sequence.
    start(profile::modeOwn, false, 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(starBaseAction(sbaChatIgnoreUser, &c.param, 1));
        EXPECT_EQ(getActionNumber(), 20u);
        EXPECT_EQ(pendingText(), "");
    }
    // The next good action takes the 20 that the refused ones left unused, and none of the
    // refusals raised an assert.
    EXPECT_TRUE(starBaseAction(sbaChatIgnoreUser, {Param("player_id", "p")}));
    EXPECT_EQ(pendingAction(0).uid(), 20u);
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(ProtocolTest, StarPortAdditionsTravelAsOneActionPerRun) {
    start(profile::modeOwn, false, 1);
    // Additions to the same port and unit type are summed into one open run: 3 + 2 gives value 5.
    // The type goes out one higher than the unit type passed in, so 2 becomes 3.
    EXPECT_TRUE(starPortAddUnit(11, 2, 3));
    advanceSeconds(5);
    EXPECT_TRUE(starPortAddUnit(11, 2, 2));
    EXPECT_TRUE(starPortAddUnit(12, 2, 1)); // another port: the first run is queued
    // Adding zero neither changes the count nor closes the run, so port 12 still goes out with
    // value 1.
    EXPECT_TRUE(starPortAddUnit(12, 2, 0)); // nothing
    // Any other action must not overtake the open run, so the run is queued first and gets the
    // lower number, 2 before 3.
    EXPECT_TRUE(starBaseAction(sbaBuildingUpgradeStart, {Param("objUID", int32_t(4))}));
    // Same port but another unit type, so this opens a new run. It is not in the text below
    // because nothing has closed it yet.
    EXPECT_TRUE(starPortAddUnit(12, 3, 4));
    EXPECT_EQ(pendingText(), "star_port_production_add_unit(objUID=11,type=3,value=5);"
                             "star_port_production_add_unit(objUID=12,type=3,value=1);"
                             "building_upgrade_start(objUID=4)");
    // The run carries the time of its first addition, although the second came 5 seconds later.
    EXPECT_EQ(pendingAction(0).time(), uint32_t(kServerNow));
    EXPECT_EQ(pendingAction(1).uid(), 2u);
    EXPECT_EQ(pendingAction(2).uid(), 3u);
    sendActions(false); // a send queues the open run
    EXPECT_EQ(mRecorder.actions().back(), "star_port_production_add_unit(objUID=12,type=4,value=4)");
    // Port 0 fails the port half of the condition and unit type 10 the other half; each raises the
    // same assert.
    EXPECT_FALSE(starPortAddUnit(0, 2, 1));
    EXPECT_FALSE(starPortAddUnit(3, 10, 1));
    EXPECT_EQ(takeAsserts(), Asserts(2, "unitType < units::numUnitTypes && starPortUID > 0"));
    start(profile::modeAttack);
    EXPECT_TRUE(starPortAddUnit(3, 10, 1)); // outside the own base: nothing checked, nothing done
    EXPECT_EQ(pendingText(), "");
}

TEST_F(ProtocolTest, BuildingHitsTravelAsOneActionPerBuilding) {
    start(profile::modeAttack);
    // Damage is summed by building: 10.5 + 4.5 gives 15 for building 7, while building 8 keeps its
    // own entry.
    EXPECT_TRUE(addBuildingDamage(7, 10.5));
    EXPECT_TRUE(addBuildingDamage(8, 1.0));
    EXPECT_TRUE(addBuildingDamage(7, 4.5));
    EXPECT_EQ(getNumBuildingHits(), 2u); // one entry a building
    EXPECT_TRUE(addBuildingLoot(7, 100.25, 50.0));
    // Loot can only join an entry that a hit has made. Building 9 was never hit, so the call is
    // refused and no entry appears.
    EXPECT_FALSE(addBuildingLoot(9, 1.0, 1.0));
    EXPECT_EQ(takeAsserts(), Asserts{"wtf?"});
    EXPECT_EQ(pendingText(), "");
    // Hits wait outside the pending queue, which is still empty here; the send turns each entry
    // into an action and clears the list.
    sendActions(false);
    EXPECT_EQ(getNumBuildingHits(), 0u);
    EXPECT_EQ(mRecorder.actions(),
              (std::vector<std::string>{"building_hit(buildingUID=7,damage=15.000000,titan_grab_count=100."
                                        "250000,energy_grab_count=50.000000)",
                                        "building_hit(buildingUID=8,damage=1.000000,titan_grab_count=0."
                                        "000000,energy_grab_count=0.000000)"}));
    // In own mode both calls report success without gathering anything, so even loot for a
    // building that was not hit raises no assert.
    start(profile::modeOwn);
    EXPECT_TRUE(addBuildingDamage(7, 1.0));
    EXPECT_TRUE(addBuildingLoot(9, 1.0, 1.0)); // outside an attack: nothing
    EXPECT_EQ(getNumBuildingHits(), 0u);
    sendActions(false);
    EXPECT_EQ(pendingText(), "");
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(ProtocolTest, DisabledActionsAreDroppedAndStoppedOnesNeverBuilt) {
    start(profile::modeOwn, false, 1);
    setActionsDisabled(true);
    // The dropped action returns true but takes no number, so numbering continues without a gap
    // once actions are enabled again.
    EXPECT_TRUE(starBaseAction(sbaSetHqLevel));
    EXPECT_EQ(getActionNumber(), 1u);
    // The last argument set to true gets an action past the disabled state. It takes number 1 and
    // "scripted" takes 2, which is why 3 is still next after the stop below.
    EXPECT_TRUE(addAction("forced", nullptr, 0, 0, false, false, true));
    setActionsDisabled(false);
    EXPECT_TRUE(addAction("scripted", nullptr, 0, 1234, true, true, false));
    EXPECT_EQ(pendingText(), "forced;scripted");
    EXPECT_EQ(pendingAction(1).time(), 1234u);
    stopActions();
    EXPECT_TRUE(starBaseAction(sbaSetHqLevel));
    EXPECT_EQ(getActionNumber(), 3u);
    // The zero in the middle shows that the log travels by length: all three bytes must arrive,
    // not just the one before the zero.
    const char log[] = {1, 0, 2};
    EXPECT_FALSE(sendAttackLogData(log, 3)); // outside an attack nothing is queued
    start(profile::modeAttack);
    setActionsDisabled(true);
    // Unlike the table senders, the log reports a drop by returning false, both outside an attack
    // and while actions are disabled.
    EXPECT_FALSE(sendAttackLogData(log, 3));
    EXPECT_EQ(pendingText(), "");
    setActionsDisabled(false);
    EXPECT_TRUE(sendAttackLogData(log, 3));
    EXPECT_EQ(pendingAction(0).args(0).value(), std::string(log, 3));
    // Log bytes go into the raw value alone; the text field stays unset.
    EXPECT_FALSE(pendingAction(0).args(0).has_string_value());
}

// Once the attack's log closed, the attack's actions are refused and take no number, building
// hits and loot among them, while what was gathered before, the log's own bytes and the
// tutorial's actions still go; the next attack starts open.
TEST_F(ProtocolTest, AttackActionsEndWithTheAttacksLog) {
    start(profile::modeAttack, false, 1);
    EXPECT_TRUE(attackAction(aaUnitSpawn, {Param("type", 1)}));
    EXPECT_TRUE(addBuildingDamage(7, 10.0));
    endAttackActions();
    // The calls run while this array is being filled, in the written order and after
    // endAttackActions(). The loop below only looks at the stored results.
    const struct {
        const char* name;
        bool queued;
    } cases[] = {
        {"a spawn", attackAction(aaUnitSpawn, {Param("type", 1)})},
        {"the attack's progress", attackAction(aaAttackProgress, {Param("total_destroyed_persent", 10)})},
        {"a hit on a building hit before", addBuildingDamage(7, 5.0)},
        {"a hit on another building", addBuildingDamage(8, 5.0)},
        {"loot", addBuildingLoot(7, 100.0, 0.0)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.queued) << c.name;
    const char log[] = {1, 0, 2};
    EXPECT_TRUE(sendAttackLogData(log, 3));
    EXPECT_TRUE(tutorialAttackAction(taaSetTutorialInfo, nullptr, 0));
    // The spawn took 1, the log 2 and the tutorial action 3. The gathered hit has no number yet
    // because it is only built by the send.
    EXPECT_EQ(getActionNumber(), 4u); // the spawn, the log's bytes, the tutorial's
    sendActions(false);
    // Damage stays at 10, not 15, as the later hit of 5 was refused, and building 8 is absent. The
    // hit gathered before the close comes last since the send builds it after the actions already
    // queued.
    EXPECT_EQ(
        mRecorder.actions(),
        (std::vector<std::string>{"unit_spawn(type=1)", "attack_log(data=)", "set_tutorial_info",
                                  "building_hit(buildingUID=7,damage=10.000000,titan_grab_count=0.000000,"
                                  "energy_grab_count=0.000000)"}));
    // A new start lifts the closed state and numbers from 1 again, so one spawn leaves 2 as the
    // next number.
    start(profile::modeAttack, false, 1);
    EXPECT_TRUE(attackAction(aaUnitSpawn, {Param("type", 1)}));
    EXPECT_EQ(getActionNumber(), 2u);
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(ProtocolTest, StartAndAddress) {
    // A mode outside the range or a null address leaves the protocol unstarted; the three attempts
    // raise one assert each.
    for (int mode : {int(profile::numModes), -1}) {
        init(mode, false, "url", 100, 0);
        EXPECT_FALSE(isStarted()) << mode;
    }
    init(profile::modeOwn, false, nullptr, 100, 0);
    EXPECT_FALSE(isStarted());
    EXPECT_EQ(takeAsserts(), Asserts(3, "mode < StarBase::numModes && actionsUrl"));
    // Send intervals at the edges: never negative, never past the int range.
    const struct {
        // Negative delays become 0 and the largest int is kept as it is. Stored unsigned without
        // this clamp, -1 would turn into a delay of weeks.
        int sendDelayMs;
        uint32_t kept;
    } delays[] = {{0, 0}, {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, uint32_t(INT32_MAX)}, {2500, 2500}};
    for (const auto& d : delays) {
        init(profile::modeOwn, true, "a/apply_actions", d.sendDelayMs, 41);
        EXPECT_EQ(getSendDelay(), d.kept) << d.sendDelayMs;
    }
    EXPECT_EQ(getActionNumber(), 41u);
    // Setting the address already in use raises one assert and a null address another; neither
    // replaces the current one.
    setActionsUrl("a/apply_actions");
    setActionsUrl(nullptr);
    EXPECT_EQ(takeAsserts(), (Asserts{"gRequestAction != newActionUrl", "newActionUrl"}));
    setActionsUrl("b/apply_actions");
    EXPECT_STREQ(getActionsUrl(), "b/apply_actions");
    reset();
    EXPECT_EQ(getMode(), profile::numModes);
    EXPECT_STREQ(getActionsUrl(), "");
}

// The online ping and the no-action end, by mode, over a started base.
TEST_F(ProtocolTest, PingAndNoActionEndByMode) {
    // Both limits fit within the three one-second updates below: the ping is due at once and the
    // no-action end after 2 seconds.
    auto game = install(0).addDict("game");
    game.addInt("max_no_action_time", 2);
    game.addInt("send_online_status_time", 0);
    // Own and editor modes ping and also end after inactivity. An attack pings only when it was
    // started as online, and even then does not end; the remaining modes do neither.
    const struct {
        test::pd::ModeType wire;
        bool onlineInAttack;
        bool ping;
        bool ends;
    } cases[] = {
        {test::pd::MODE_OWN, false, true, true},         {test::pd::MODE_EDITOR, false, true, true},
        {test::pd::MODE_ATTACK, true, true, false},      {test::pd::MODE_ATTACK, false, false, false},
        {test::pd::MODE_GUEST, false, false, false},     {test::pd::MODE_REPLAY, false, false, false},
        {test::pd::MODE_DEVELOPER, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wire) + (c.onlineInAttack ? " online" : ""));
        gameAPI::StarBase* base = make(test::ProfileBuilder(c.wire).modeRecords().build(), false);
        start(base->getMode(), c.onlineInAttack);
        // The base is attached before it is started, and the protocol has been started before
        // both.
        profile::setStarBase(base);
        ASSERT_TRUE(base->start());
        mRecorder.clear();
        mErrors.codes.clear();
        vary::update(1.0f);
        vary::update(1.0f);
        vary::update(1.0f);
        // The ping may still be pending or may already have gone out with the timer, so either
        // place counts.
        const bool pinged = getPendingActions().values_size() > 0 || !mRecorder.actions().empty();
        EXPECT_EQ(pinged, c.ping);
        EXPECT_EQ(mErrors.codes, c.ends ? std::vector<int>{667} : std::vector<int>());
        if (c.ends) {
            // Stopped: no action is built any more.
            EXPECT_FALSE(mErrors.withRequest[0]);
            const uint32_t number = getActionNumber();
            // Here the last argument, which gets an action past the disabled state, does not help:
            // once stopped, nothing is built. The call still returns true, so the unchanged number
            // is the proof.
            EXPECT_TRUE(addAction("late", nullptr, 0, 0, false, false, true));
            EXPECT_EQ(getActionNumber(), number);
        }
        // Detached before mBase lets go of the base, or the profile would be left pointing at a
        // destroyed object.
        profile::setStarBase(nullptr);
        mBase.reset();
    }
    takeAsserts();
}

// End to end against the game-server stand-in: the batches as the server receives them.
class ProtocolServerTest : public test::ProfileClientFixture {
protected:
    void SetUp() override {
        ProfileClientFixture::SetUp();
        // A fatal assertion in the parent's SetUp() only returns from that function, so it has to
        // be checked here before going on with a half-made fixture.
        if (HasFatalFailure()) return;
        event::registerListener(EVENT_GAME_SERVER_ERROR, &errors);
        init(profile::modeOwn, false, "proto_gs_api/star_base/owner/apply_actions", 1000, 10);
    }
    void TearDown() override {
        event::unregisterListener(EVENT_GAME_SERVER_ERROR, &errors);
        ProfileClientFixture::TearDown();
    }
    // The actions of every batch the server received, as "number name", one text per batch.
    std::vector<std::string> batches() const {
        // A parameter that is not an action, or does not parse as one, is shown as its key in
        // angle brackets, so anything unexpected in a batch breaks the comparison instead of being
        // skipped.
        std::vector<std::string> out;
        for (const test::GameRequest& request : server().requests()) {
            std::string text = request.path + ":";
            for (const auto& [key, value] : request.params) {
                game_logic::user_actions::StarBaseUserAction action;
                if (key != "action" || !action.ParseFromString(value)) {
                    text += " <" + key + ">";
                    continue;
                }
                text += " " + std::to_string(action.uid()) + " " + action.name();
            }
            out.push_back(text);
        }
        return out;
    }
    // Waits only for the protocol's own action request; other requests need a wait of their own.
    // The result must be checked, since the wait can fail.
    bool pumpIdle() {
        return pumpUntil([] { return !isActionRequestActive(); }, 1.0f);
    }

    ErrorRecorder errors;
};

TEST_F(ProtocolServerTest, BatchesAreNumberedConsecutivelyWithOneRequestInFlight) {
    // The first batch's answer is held until the test has seen the timer wait for it.
    auto answer = std::make_shared<std::atomic<bool>>(false); // outlives a failed wait
    // The handler holds the answer until the test sets the flag. The 30-second limit lets it
    // return even if the test fails before doing so, and its own copy of the shared pointer keeps
    // the flag alive that long.
    server().setHandler("/proto_gs_api/star_base/owner/apply_actions", [answer](const test::GameRequest&) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!*answer && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return test::GameAnswer::served();
    });
    EXPECT_TRUE(starBaseAction(sbaSetHqLevel));
    EXPECT_TRUE(starBaseAction(sbaCloseRateWindow));
    frame(1.0f); // the send timer: one request
    EXPECT_TRUE(isActionRequestActive());
    // Queued while numbers 10 and 11 are in flight, this action takes 12 and must wait for the
    // second batch.
    EXPECT_TRUE(starBaseAction(sbaDoAutoattack));
    frame(1.0f); // in flight: the timer waits
    EXPECT_EQ(getPendingActions().values_size(), 1);
    *answer = true;
    ASSERT_TRUE(pumpIdle());
    // With true the call itself sends nothing and leaves the batch to the next frame, unlike the
    // immediate send with false.
    sendActions(true); // deferred: the next tick sends
    frame(1.0f);
    ASSERT_TRUE(pumpIdle());
    // If this frame sent an empty batch, it would appear as a third entry in the comparison below.
    frame(1.0f); // nothing pending: no request
    ASSERT_TRUE(server().waitForRequests(2, 15000));
    const std::string path = "/proto_gs_api/star_base/owner/apply_actions:";
    EXPECT_EQ(batches(), (std::vector<std::string>{path + " 10 set_hq_level 11 close_rate_window",
                                                   path + " 12 do_autoattack"}));
    EXPECT_TRUE(errors.codes.empty());
}

// A forced send goes beside the request in flight; each failed batch is reported and logged, and
// its actions are not sent again: the numbers go on.
TEST_F(ProtocolServerTest, ForcedSendsAndFailuresAreTrackedForEveryBatch) {
    test::LogCapture log;
    // Answers are used in the order they are queued. The delay on the first keeps its request in
    // flight while the forced send goes out.
    server().queueAnswer(test::GameAnswer::refused(500, "FAILED_ONE", "first").after(200));
    server().queueAnswer(test::GameAnswer::served());
    server().queueAnswer(test::GameAnswer::refused(501, "FAILED_THREE", "third"));
    EXPECT_TRUE(starBaseAction(sbaSetHqLevel));
    frame(1.0f);
    EXPECT_TRUE(starBaseAction(sbaCloseRateWindow));
    // Sends at once although the first request is still unanswered; the timer would have waited.
    sendActions(false);
    EXPECT_TRUE(starBaseAction(sbaDoAutoattack));
    gs_protocol::KeyValues none;
    // No frame runs between queueing number 12 and making this request, yet the batch with 12 has
    // to reach the server ahead of it.
    GSProtocol::Request* other =
        gameAPI::protocol::makeRequest("proto_gs_api/other", &none, profile::getGameAPIQueue());
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(pumpIdle());
    // pumpIdle() does not cover this request, so its end is awaited separately before the server's
    // list is compared.
    ASSERT_TRUE(pumpUntil([&] { return recorder.finished(other) != nullptr; }));
    const std::string path = "/proto_gs_api/star_base/owner/apply_actions:";
    EXPECT_EQ(batches(), (std::vector<std::string>{path + " 10 set_hq_level", path + " 11 close_rate_window",
                                                   path + " 12 do_autoattack", "/proto_gs_api/other:"}));
    // One code for each refused batch; the second was served and adds none. Every number appears
    // in just one batch, so nothing was sent again after a failure.
    EXPECT_EQ(errors.codes, (std::vector<int>{500, 501}));
    EXPECT_EQ(log.countOf(") failed: FAILED_ONE (first)!"), 1u);
    EXPECT_EQ(log.countOf(") failed: FAILED_THREE (third)!"), 1u);
}

TEST_F(ProtocolServerTest, AfterResetTheAnswerIsIgnored) {
    // The delay makes the refusal arrive after the reset, when nobody should be listening for it
    // any more.
    server().queueAnswer(test::GameAnswer::refused(500, "FAILED", "late").after(100));
    EXPECT_TRUE(starBaseAction(sbaSetHqLevel));
    reset(); // sends what is pending, then forgets the request
    EXPECT_FALSE(isActionRequestActive());
    // The protocol already reports no active request, so the test waits on GSProtocol itself.
    // Without this the error check could pass simply because the answer had not come yet.
    ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
    // One request shows that the reset did send the pending action before forgetting it.
    EXPECT_EQ(server().requestCount(), 1u);
    EXPECT_TRUE(errors.codes.empty());
}

} // namespace protocol_test
