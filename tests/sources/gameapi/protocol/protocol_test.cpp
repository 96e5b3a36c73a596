#include "sources/gameapi/protocol/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/assert_capture.h"

namespace protocol_test {

using namespace gameAPI::protocol;
using gameAPI::profile::StarBaseMode;
using Asserts = std::vector<std::string>;

struct Recorded {
    ActionTable table;
    int action;
    std::string name;
    int number;
    std::vector<std::string> params; // "name=value"
};

class RecordingSink : public ActionSink {
public:
    void onAction(ActionTable table, int action, const char* name, int number, const Param* params,
                  int count) override {
        Recorded record{table, action, name, number, {}};
        for (int i = 0; i < count; ++i) {
            std::string value;
            if (params[i].getType() == ptString)
                value = params[i].getString();
            else if (params[i].getType() == ptBool)
                value = params[i].getValue<bool>() ? "true" : "false";
            else
                value = std::to_string(params[i].getValue<int32_t>());
            record.params.push_back(std::string(params[i].getName()) + "=" + value);
        }
        actions.push_back(record);
    }
    std::vector<Recorded> actions;
};

class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override { setActionSink(&sink); }
    void TearDown() override {
        stop();
        setActionSink(nullptr);
    }
    Asserts takeAsserts() {
        Asserts raised = asserts.expressions();
        asserts.clear();
        return raised;
    }
    RecordingSink sink;
    test::AssertCapture asserts;
};

TEST_F(ProtocolTest, TablesHoldTheWireNamesInOrder) {
    const struct {
        ActionTable table;
        int action;
        const char* name;
    } cases[] = {
        {atStarBase, sbaAddBuilding, "add_building"},
        {atStarBase, sbaResourceBuyV2, "resource_buy_v2"},
        {atStarBase, 65, "purchase_background"},
        {atStarBase, 66, "set_background_id"},
        {atStarBase, sbaSetBackgroundId, "set_background_id"},
        {atStarBase, sbaAgreementsView, "agreements_view"},
        {atStarBase, 126, "destroy_tower"},
        {atDeveloper, sbdaAddBuilding, "add_building"},
        {atDeveloper, 20, "set_crystals"},
        {atDeveloper, 42, "remove_tile"},
        {atEditor, sbeaBuildingSetPosition, "building_set_position"},
        {atEditor, 5, "decoration_remove_position"},
        {atStarBase, 127, ""},
        {atDeveloper, -1, ""},
        {atEditor, 6, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(getActionName(c.table, c.action), c.name) << c.table << " " << c.action;
    EXPECT_EQ(numStarBaseActions, 127);
    EXPECT_EQ(numStarBaseDeveloperActions, 43);
    EXPECT_EQ(numStarBaseEditorActions, 6);
    EXPECT_EQ(sbaPurchaseBackground, 65);
    EXPECT_EQ(sbaDestroyTower, 126);
    EXPECT_EQ(sbdaRemoveTile, 42);
}

TEST_F(ProtocolTest, EachTableQueuesOnlyInItsMode) {
    const struct {
        int mode;
        bool starBase, developer, editor;
    } cases[] = {
        {-1, false, false, false}, // stopped
        {gameAPI::profile::modeOwn, true, false, false},
        {gameAPI::profile::modeGuest, false, false, false},
        {gameAPI::profile::modeAttack, false, false, false},
        {gameAPI::profile::modeReplay, false, false, false},
        {gameAPI::profile::modeDeveloper, false, true, false},
        {gameAPI::profile::modeEditor, false, false, true},
    };
    for (const auto& c : cases) {
        stop();
        if (c.mode >= 0) start(c.mode, false, "proto_gs_api/star_base/apply_actions", 5000, 1);
        sink.actions.clear();
        EXPECT_TRUE(starBaseAction(sbaSetHqLevel));
        EXPECT_TRUE(starBaseDeveloperAction(sbdaDropEpicState));
        EXPECT_TRUE(starBaseEditorAction(sbeaResetPositions));
        std::vector<std::string> queued;
        for (const Recorded& r : sink.actions)
            queued.push_back(r.name);
        std::vector<std::string> expected;
        if (c.starBase) expected.push_back("set_hq_level");
        if (c.developer) expected.push_back("drop_epic_state");
        if (c.editor) expected.push_back("reset_positions");
        EXPECT_EQ(queued, expected) << "mode " << c.mode;
        Asserts raised;
        if (!c.developer) raised.push_back("gMode == StarBase::modeDeveloper");
        if (!c.editor) raised.push_back("gMode == StarBase::modeEditor");
        EXPECT_EQ(takeAsserts(), raised) << "mode " << c.mode;
    }
}

TEST_F(ProtocolTest, IndexesAndCountsOutsideTheTablesAreRefused) {
    for (int mode :
         {gameAPI::profile::modeOwn, gameAPI::profile::modeDeveloper, gameAPI::profile::modeEditor}) {
        start(mode, false, "url", 100, 0);
        for (int bad : {-1, 127, 1000}) {
            EXPECT_FALSE(starBaseAction(bad)) << bad;
            EXPECT_EQ(takeAsserts(), Asserts{"action < numStarBaseActions"});
        }
        for (int bad : {-1, 43}) {
            EXPECT_FALSE(starBaseDeveloperAction(bad)) << bad;
            EXPECT_EQ(takeAsserts(), Asserts{"action < numStarBaseDeveloperActions"});
        }
        for (int bad : {-1, 6}) {
            EXPECT_FALSE(starBaseEditorAction(bad)) << bad;
            EXPECT_EQ(takeAsserts(), Asserts{"action < numStarBaseEditorActions"});
        }
        takeAsserts();
        stop();
    }
    start(gameAPI::profile::modeOwn, false, "url", 100, 0);
    const Param params[7] = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}, {"g", 7}};
    EXPECT_FALSE(starBaseAction(sbaSetHqLevel, params, 7));
    EXPECT_FALSE(starBaseAction(sbaSetHqLevel, params, -1));
    EXPECT_FALSE(starBaseAction(sbaSetHqLevel, nullptr, 1));
    EXPECT_EQ(takeAsserts(), Asserts(3, "count >= 0 && count <= 6"));
    EXPECT_TRUE(starBaseAction(sbaSetHqLevel, params, 6));
    ASSERT_EQ(sink.actions.size(), 1u);
    EXPECT_EQ(sink.actions[0].params.size(), 6u);
    EXPECT_EQ(sink.actions[0].params[5], "f=6");
}

TEST_F(ProtocolTest, ParametersAndNumbersReachTheSink) {
    start(gameAPI::profile::modeOwn, true, "proto_gs_api/star_base/apply_actions", 3000, 41);
    EXPECT_TRUE(isStarted());
    EXPECT_EQ(getMode(), gameAPI::profile::modeOwn);
    EXPECT_TRUE(getAttackActions());
    EXPECT_STREQ(getActionUrl(), "proto_gs_api/star_base/apply_actions");
    EXPECT_EQ(getSendInterval(), 3000);
    EXPECT_EQ(getNextActionNumber(), 41);

    EXPECT_TRUE(starBaseAction(sbaResourceBuyV2,
                               {Param("resource_type", int32_t(1)), Param("resource_count", int32_t(250)),
                                Param("crystals_count", int32_t(12))}));
    EXPECT_TRUE(starBaseAction(sbaAgreementsView, {Param("is_expired", true)}));
    EXPECT_TRUE(starBaseAction(sbaChatIgnoreUser, {Param("player_id", "p-17")}));
    ASSERT_EQ(sink.actions.size(), 3u);
    EXPECT_EQ(sink.actions[0].table, atStarBase);
    EXPECT_EQ(sink.actions[0].action, sbaResourceBuyV2);
    EXPECT_EQ(sink.actions[0].name, "resource_buy_v2");
    EXPECT_EQ(sink.actions[0].number, 41);
    EXPECT_EQ(sink.actions[0].params,
              (std::vector<std::string>{"resource_type=1", "resource_count=250", "crystals_count=12"}));
    EXPECT_EQ(sink.actions[1].params, std::vector<std::string>{"is_expired=true"});
    EXPECT_EQ(sink.actions[2].params, std::vector<std::string>{"player_id=p-17"});
    EXPECT_EQ(sink.actions[2].number, 43);
    EXPECT_EQ(getNextActionNumber(), 44);

    stop();
    EXPECT_FALSE(isStarted());
    EXPECT_EQ(getMode(), -1);
    EXPECT_STREQ(getActionUrl(), "");
    EXPECT_TRUE(starBaseAction(sbaSetHqLevel)); // nothing runs: dropped, not refused
    EXPECT_EQ(sink.actions.size(), 3u);
    stop(); // again: nothing
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(ProtocolTest, StartRefusesModesOutsideTheRangeAndAMissingUrl) {
    for (int mode : {int(gameAPI::profile::numModes), -1, 99}) {
        start(mode, false, "url", 100, 0);
        EXPECT_FALSE(isStarted()) << mode;
        EXPECT_EQ(takeAsserts(), Asserts{"mode < StarBase::numModes && actionsUrl"});
    }
    start(gameAPI::profile::modeOwn, false, nullptr, 100, 0);
    EXPECT_FALSE(isStarted());
    EXPECT_EQ(takeAsserts(), Asserts{"mode < StarBase::numModes && actionsUrl"});
}

TEST_F(ProtocolTest, TheDefaultSinkDropsActions) {
    setActionSink(nullptr);
    EXPECT_NE(getActionSink(), nullptr);
    EXPECT_NE(getActionSink(), &sink);
    start(gameAPI::profile::modeOwn, false, "url", 100, 5);
    EXPECT_TRUE(starBaseAction(sbaSetHqLevel));
    EXPECT_EQ(getNextActionNumber(), 6);
    EXPECT_TRUE(sink.actions.empty());
}

} // namespace protocol_test
