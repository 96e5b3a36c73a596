// Decorations on a base built from a profile: purchase within limit and crystals, the map's
// refusal, sale and tutorial removal with their refunds, moves in each mode, kinds and names.
#include "sources/gameapi/logic/decoration/decoration.h"
#include "native/core/call_gate.h"
#include "tests/support/star_base_support.h"

#include <utility>

namespace decoration_test {

using gameAPI::Building;
using gameAPI::Decoration;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

constexpr int kFlagUSA = 18;

// The map cannot place a decoration at x 100 or beyond: it ends it, as the map's routine does.
bool placeOnMap(gameAPI::BaseObjectUID* object) {
    auto* decoration = static_cast<Decoration*>(object);
    if (decoration->getPosition().x < 100.0f) return true;
    Decoration::destroy(decoration);
    return false;
}

class DecorationTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        GameAPIEventHandler::setMapObjectHooks(nullptr, &placeOnMap);
        plist::Elem prices = install(config::getIndexByName("decorations"));
        prices.addDict("flag_usa").addInt("cost_crystals", 100);
        prices.addDict("dec_bones").addInt("cost_crystals", 5);
        prices.addDict("flag_rus");
        plist::Elem limits = install(config::getIndexByName("decoration_limit"));
        for (const char* name : {"flag_usa", "dec_bones", "flag_rus"}) {
            plist::Elem list = limits.addArray(name);
            for (int limit : {0, 1, 2})
                list.addInt(nullptr, limit);
        }
        config::get(gameAPI::resources::kResourcesConfig).addInt("cancelResourceRestorePercent", 50);
    }
    void TearDown() override {
        mBase.reset();
        GameAPIEventHandler::setMapObjectHooks(nullptr, nullptr);
        StarBaseFixture::TearDown();
    }
    StarBase* own(uint32_t hqLevel, uint32_t crystals, pd::ModeType mode = pd::MODE_OWN) {
        ProfileBuilder builder(mode);
        builder.building(1, Building::btHeadquarters, hqLevel).crystals(crystals).decoration(40, 1);
        if (mode != pd::MODE_OWN) builder.modeRecords();
        return make(builder.build());
    }
};

TEST_F(DecorationTest, PurchasesKeepToTheLimitAndTheCrystals) {
    const struct {
        const char* name;
        uint32_t hqLevel;
        uint32_t crystals;
        std::vector<math::Vec2> cells;
        int bought;
        int crystalsLeft;
        std::string actions;
        Asserts asserts;
    } cases[] = {
        {"second over the limit at level 1",
         1,
         500,
         {{12.6f, 7.2f}, {20, 20}},
         1,
         400,
         "decoration_buy(objUID=101,decoration_type=19,x=10,y=5)",
         {"!\"Can't buy decoration! Limit reached!\""}},
        {"level 2 allows two",
         2,
         500,
         {{12.6f, 7.2f}, {20, 20}},
         2,
         300,
         "decoration_buy(objUID=101,decoration_type=19,x=10,y=5);"
         "decoration_buy(objUID=102,decoration_type=19,x=18,y=18)",
         {}},
        {"one crystal short",
         1,
         99,
         {{4, 4}},
         0,
         99,
         "",
         {"!\"Can't buy decoration! Not enough crystals!\""}},
        {"exactly enough",
         1,
         100,
         {{4, 4}},
         1,
         0,
         "decoration_buy(objUID=101,decoration_type=19,x=2,y=2)",
         {}},
        {"the map refuses: bought, reported and sold back",
         1,
         500,
         {{120, 4}},
         0,
         450,
         "decoration_buy(objUID=101,decoration_type=19,x=118,y=2);decoration_sell(objUID=101)",
         {}},
        {"no headquarters",
         0,
         500,
         {{4, 4}},
         0,
         500,
         "",
         {"!\"Headquarters not found, wtf!?\"",
          "limitElem.isValid() && headquartersLevel < limitElem.getNumElems() && headquartersLevel >= 1",
          "!\"Can't buy decoration! Limit reached!\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hqLevel == 0)
            make(ProfileBuilder(pd::MODE_OWN).crystals(c.crystals).build());
        else
            own(c.hqLevel, c.crystals);
        takeAsserts();
        int bought = 0;
        for (const math::Vec2& cell : c.cells) {
            Decoration* decoration = mBase->createDecoration(kFlagUSA, cell);
            if (!decoration) continue;
            ++bought;
            EXPECT_EQ(decoration->getDecorationType(), kFlagUSA);
            EXPECT_FLOAT_EQ(decoration->getPosition().x, cell.x);
        }
        EXPECT_EQ(bought, c.bought);
        EXPECT_EQ(mBase->getDecorationsCount(kFlagUSA), c.bought);
        EXPECT_EQ(mBase->getCrystals(), int(c.crystalsLeft));
        EXPECT_EQ(actions(), c.actions);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

// The price is checked, the map takes the decoration, and then the base refuses the payment (a
// base that is not the player's own; the base's own purchase refuses such a base earlier): the
// decoration goes again and nothing is sent.
TEST_F(DecorationTest, APaymentTheBaseRefusesLeavesNoDecoration) {
    own(1, 500, pd::MODE_GUEST);
    takeAsserts();
    const int before = mBase->getDecorationsCount();
    EXPECT_EQ(Decoration::buy(kFlagUSA, mBase.get(), {4, 4}), nullptr);
    EXPECT_EQ(mBase->getDecorationsCount(), before);
    EXPECT_EQ(mBase->getDecorationsCount(kFlagUSA), 0);
    EXPECT_EQ(mBase->getCrystals(), 500);
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(takeAsserts(), Asserts{"canAddCrystals()"});
}

// A decoration sold while it is bought (by its map-object script, or by the purchase's handler,
// which hears of the payment once the purchase's call returns) is sold after its purchase was
// paid and reported: the server hears of both, and the sale gives back its share of a price that
// was taken.
TEST_F(DecorationTest, ADecorationSoldDuringItsPurchaseIsSoldAfterIt) {
    const std::string bought = "decoration_buy(objUID=101,decoration_type=19,x=2,y=2)";
    const struct {
        const char* name;
        bool byTheMapScript; // else by the payment's handler
    } cases[] = {{"sold by its map-object script during the purchase", true},
                 {"sold by the purchase's handler", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        own(1, 500);
        takeAsserts();
        if (c.byTheMapScript)
            GameAPIEventHandler::setMapObjectHooks(nullptr, [](gameAPI::BaseObjectUID* object) {
                return static_cast<Decoration*>(object)->sell();
            });
        bool armed = !c.byTheMapScript;
        if (armed)
            hookOn("onCrystalsChange", [this, &armed] {
                Decoration* flag = mBase->findDecorationByUID(101);
                if (flag && std::exchange(armed, false)) flag->sell();
            });
        {
            const luaKiv::NotifyHold call; // the script's bound call
            EXPECT_EQ(Decoration::buy(kFlagUSA, mBase.get(), {4, 4}) != nullptr, !c.byTheMapScript);
        }
        hookOn("onCrystalsChange", [] {});
        GameAPIEventHandler::setMapObjectHooks(nullptr, &placeOnMap);
        EXPECT_FALSE(armed);
        EXPECT_EQ(actions(), bought + ";decoration_sell(objUID=101)");
        EXPECT_EQ(mBase->getCrystals(), 450);
        EXPECT_EQ(mBase->getDecorationsCount(kFlagUSA), 0);
        EXPECT_EQ(takeAsserts(), Asserts{});
    }
}

// A map-object script that sells the decoration being bought and another one: each sale is sent
// once and gives back its share once, whichever it sells first.
std::vector<uint32_t> gMapScriptSells; // 0: the decoration being bought

bool mapScriptSelling(gameAPI::BaseObjectUID* object) {
    auto* bought = static_cast<Decoration*>(object);
    StarBase* base = bought->getStarBase();
    for (uint32_t uid : gMapScriptSells)
        if (Decoration* decoration = uid ? base->findDecorationByUID(int(uid)) : bought) decoration->sell();
    return !bought->isEnded();
}

TEST_F(DecorationTest, AMapObjectScriptSellingThePurchaseAndAnotherGivesOneSharePerSale) {
    const std::string bought = "decoration_buy(objUID=101,decoration_type=19,x=2,y=2);"
                               "decoration_buy(objUID=102,decoration_type=19,x=6,y=2)";
    const struct {
        const char* name;
        std::vector<uint32_t> sells;
        bool stands;
        int crystalsLeft;
        std::string sales;
    } cases[] = {
        {"the purchase, then another",
         {0, 101},
         false,
         400,
         "decoration_sell(objUID=102);decoration_sell(objUID=101)"},
        {"another, then the purchase",
         {101, 0},
         false,
         400,
         "decoration_sell(objUID=101);decoration_sell(objUID=102)"},
        {"another only: the purchase stands", {101}, true, 350, "decoration_sell(objUID=101)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        own(2, 500);
        ASSERT_NE(Decoration::buy(kFlagUSA, mBase.get(), {4, 4}), nullptr);
        gMapScriptSells = c.sells;
        GameAPIEventHandler::setMapObjectHooks(nullptr, &mapScriptSelling);
        {
            const luaKiv::NotifyHold call; // the script's bound call
            EXPECT_EQ(Decoration::buy(kFlagUSA, mBase.get(), {8, 4}) != nullptr, c.stands);
        }
        GameAPIEventHandler::setMapObjectHooks(nullptr, &placeOnMap);
        EXPECT_EQ(actions(), bought + ";" + c.sales);
        EXPECT_EQ(mBase->getCrystals(), c.crystalsLeft);
        EXPECT_EQ(mBase->getDecorationsCount(kFlagUSA), c.stands ? 1 : 0);
        EXPECT_EQ(takeAsserts(), Asserts{});
    }
}

// The tutorial's decoration is reported before its map object is made; one the map refuses is
// removed again, so the server ends with what the base holds.
int gPendingAtMapObject = -1;

bool placeOnMapCountingPending(gameAPI::BaseObjectUID* object) {
    gPendingAtMapObject = gameAPI::protocol::getPendingActions().values_size();
    return placeOnMap(object);
}

TEST_F(DecorationTest, TheTutorialsDecorationIsReportedBeforeItsMapObject) {
    const struct {
        const char* name;
        math::Vec2 cell;
        bool stands;
        std::string actions;
    } cases[] = {
        {"placed", {6, 9}, true, "decoration_set(objUID=101,decoration_type=19,x=4,y=7)"},
        {"refused by the map",
         {106, 9},
         false,
         "decoration_set(objUID=101,decoration_type=19,x=104,y=7);decoration_remove(objUID=101)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        own(1, 0);
        clearCalls();
        GameAPIEventHandler::setMapObjectHooks(nullptr, &placeOnMapCountingPending);
        const int pending = gameAPI::protocol::getPendingActions().values_size();
        gPendingAtMapObject = -1;
        EXPECT_EQ(mBase->tutor_createDecoration(kFlagUSA, c.cell) != nullptr, c.stands);
        GameAPIEventHandler::setMapObjectHooks(nullptr, &placeOnMap);
        EXPECT_EQ(gPendingAtMapObject, pending + 1);
        EXPECT_EQ(actions(), c.actions);
        EXPECT_EQ(mBase->getDecorationsCount(kFlagUSA), c.stands ? 1 : 0);
        EXPECT_EQ(mBase->getCrystals(), 0);
        EXPECT_EQ(calls(), "");
    }
}

TEST_F(DecorationTest, SalesGiveBackTheRestorePercent) {
    const struct {
        const char* name;
        int type;
        int percent;
        int refund;
    } cases[] = {
        {"half of 100", kFlagUSA, 50, 50},
        {"a third of 5, truncated", gameAPI::decorations::dtBones, 33, 1},
        {"free kind", 0, 50, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config::get(gameAPI::resources::kResourcesConfig).addInt("cancelResourceRestorePercent", c.percent);
        own(2, 1000);
        Decoration* decoration = mBase->createDecoration(c.type, {30, 30});
        ASSERT_NE(decoration, nullptr);
        const int uid = int(decoration->getUID());
        const int crystals = mBase->getCrystals();
        mRecorder.clear();
        clearCalls();
        EXPECT_TRUE(decoration->sell());
        EXPECT_EQ(mBase->getCrystals(), crystals + c.refund);
        EXPECT_EQ(mBase->getDecorationsCount(c.type), c.type == 0 ? 1 : 0); // the profile's flag stays
        EXPECT_EQ(actions(), "decoration_sell(objUID=" + std::to_string(uid) + ")");
        const std::string refund =
            c.refund ? "onCrystalsChange " + std::to_string(c.refund) + " Decor sell;" : std::string();
        EXPECT_EQ(calls(), refund + "onDecorationSold " + std::to_string(uid));
        EXPECT_EQ(takeAsserts(), Asserts{});
    }
}

TEST_F(DecorationTest, TheTutorialPlacesAndRemovesWithoutPayment) {
    own(1, 0);
    Decoration* decoration = mBase->tutor_createDecoration(kFlagUSA, {6, 9});
    ASSERT_NE(decoration, nullptr);
    EXPECT_EQ(mBase->tutor_createDecoration(kFlagUSA, {106, 9}), nullptr); // the map refuses
    EXPECT_EQ(mBase->getDecorationsCount(kFlagUSA), 1);
    EXPECT_TRUE(decoration->tutor_sell());
    EXPECT_EQ(mBase->getDecorationsCount(kFlagUSA), 0);
    EXPECT_EQ(mBase->getCrystals(), 0);
    // The refused one was reported and removed again.
    EXPECT_EQ(actions(),
              "decoration_set(objUID=101,decoration_type=19,x=4,y=7);"
              "decoration_set(objUID=102,decoration_type=19,x=104,y=7);decoration_remove(objUID=102);"
              "decoration_remove(objUID=101)");
    EXPECT_EQ(calls(), "onDecorationSold 101");
}

TEST_F(DecorationTest, MovesSendTheActionOfTheMode) {
    const struct {
        const char* name;
        pd::ModeType mode;
        bool developerMove;
        math::Vec2 cell;
        bool moved;
        std::string action;
        Asserts asserts;
    } cases[] = {
        {"player", pd::MODE_OWN, false, {9.9f, 3.0f}, true, "decoration_set_position(objUID=40,x=7,y=1)", {}},
        {"same cell", pd::MODE_OWN, false, {7.7f, 8.2f}, false, "", {}},
        {"developer outside developer mode",
         pd::MODE_OWN,
         true,
         {9, 9},
         false,
         "",
         {"getStarBase() && getStarBase()->isDeveloper()"}},
        {"developer",
         pd::MODE_DEVELOPER,
         true,
         {9, 9},
         true,
         "decoration_set_position(objUID=40,x=7,y=7)",
         {}},
        {"player on a guest base: not sent", pd::MODE_GUEST, false, {9, 9}, true, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        own(1, 0, c.mode);
        takeAsserts();
        Decoration* decoration = mBase->getDecoration(0);
        ASSERT_NE(decoration, nullptr);
        EXPECT_FLOAT_EQ(decoration->getPosition().x, 7.0f); // the record's (5, 6) + 2
        EXPECT_FLOAT_EQ(decoration->getPosition().y, 8.0f);
        EXPECT_EQ(c.developerMove ? decoration->dev_setPosition(c.cell) : decoration->setPosition(c.cell),
                  c.moved);
        EXPECT_FLOAT_EQ(decoration->getPosition().x, c.moved ? c.cell.x : 7.0f);
        EXPECT_EQ(actions(), c.action);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

TEST_F(DecorationTest, RecordsArePlacedAtTheirServerPositionPlusTwo) {
    own(1, 0);
    game_logic::decorations::Decoration record =
        records::decoration(77, game_logic::decorations::DecorationType(1));
    record.mutable_position()->set_x(3);
    record.mutable_position()->set_y(4);
    Decoration* decoration = Decoration::create(record, mBase.get());
    ASSERT_NE(decoration, nullptr);
    EXPECT_EQ(decoration->getDecorationType(), 0);
    EXPECT_FLOAT_EQ(decoration->getPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(decoration->getPosition().y, 6.0f);
    EXPECT_EQ(mBase->getDecorationsCount(), 2);
    Decoration::destroy(decoration);
    EXPECT_EQ(mBase->getDecorationsCount(), 1);
    EXPECT_EQ(actions(), "");
}

TEST_F(DecorationTest, KindsNamesAndSizes) {
    const struct {
        int type;
        const char* name;
        int size;
    } kinds[] = {
        {0, "flag_rus", 2},     {18, "flag_usa", 2},  {24, "dec_ancient_idol_5", 2},
        {25, "dec_atomium", 6}, {26, "dec_bones", 6}, {27, "dec_old_spaceship", 8},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_STREQ(Decoration::getTypeName(k.type), k.name);
        EXPECT_EQ(Decoration::getTypeByName(k.name), k.type);
        EXPECT_EQ(Decoration::getSizeByType(k.type), k.size);
        EXPECT_EQ(Decoration::typeFromProto(Decoration::typeToProto(k.type)), k.type);
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
    const struct {
        const char* name;
        std::function<int()> call;
        int value;
        Asserts asserts;
    } bad[] = {
        {"name in capitals",
         [] { return Decoration::getTypeByName("FLAG_USA"); },
         28,
         {"!\"Unknown decoration type name!\""}},
        {"null name",
         [] { return Decoration::getTypeByName(nullptr); },
         28,
         {"!\"Unknown decoration type name!\""}},
        {"size of 28", [] { return Decoration::getSizeByType(28); }, 0, {"false"}},
        {"wire 29",
         [] { return Decoration::typeFromProto(29); },
         28,
         {"decorationType < numDecorationTypes"}},
        {"type name of 28",
         [] { return int(std::string(Decoration::getTypeName(28)).size()); },
         0,
         {"type < numDecorationTypes"}},
        {"price of a kind without entry",
         [] { return Decoration::getInfo_costCrystalsCount(27); },
         0,
         {"attr.isValid()"}},
        {"limit of level 3",
         [] { return Decoration::getInfo_maxCount(kFlagUSA, 3); },
         0,
         {"limitElem.isValid() && headquartersLevel < limitElem.getNumElems() && headquartersLevel >= 1"}},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.call(), b.value);
        EXPECT_EQ(takeAsserts(), b.asserts);
    }
}

} // namespace decoration_test
