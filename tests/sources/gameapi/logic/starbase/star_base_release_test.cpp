// A script told of a change may release the current base (a star-base request from its handler).
// The code that raised the event stops there: it reads nothing of the released base or its
// objects and sends no action, whether it was called from native code or from a script.
#include "native/core/call_gate.h"
#include "sources/gameapi/logic/boost/mine_boost_helper.h"
#include "sources/gameapi/logic/buildings/civil/mines.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/logic/buildings/building_fixture.h"

#include <functional>

namespace star_base_release_test {

using gameAPI::Building;
using gameAPI::Decoration;
using gameAPI::StarBase;
namespace pd = game_logic::profile_data;

constexpr int kFlagUSA = 18;

class StarBaseReleaseTest : public test::BuildingFixture {
protected:
    void SetUp() override {
        BuildingFixture::SetUp();
        plist::Elem boosts = install(config::getIndexByName("production_boosts")).addArray("titan_mine");
        for (int level = 0; level < 3; ++level) {
            plist::Elem entry = boosts.addDict(nullptr);
            entry.addFloat("coef", 2.0f);
            entry.addInt("crystal_cost", 10);
            entry.addString("time", "1h");
        }
        install(config::getIndexByName("decorations")).addDict("flag_usa").addInt("cost_crystals", 100);
        plist::Elem limits = install(config::getIndexByName("decoration_limit")).addArray("flag_usa");
        for (int limit : {0, 1, 2})
            limits.addInt(nullptr, limit);
    }

    // An own base with a headquarters (1) and a titan mine (2), made the profile's current base.
    StarBase* currentBase() {
        StarBase* base = make(test::ProfileBuilder(pd::MODE_OWN)
                                  .crystals(1000)
                                  .storage(1, Building::btHeadquarters, {0, 1000, 0, 0, 0, 1})
                                  .building(2, Building::btTitanMine)
                                  .drone(500)
                                  .build());
        base->start();
        gameAPI::profile::setStarBase(mBase.release());
        takeAsserts();
        return base;
    }
};

TEST_F(StarBaseReleaseTest, CodeAfterAHandlerThatReleasedTheBaseStops) {
    struct Case {
        const char* name;
        const char* event;
        // Readies the object on the current base and returns the call that raises the event.
        std::function<std::function<void()>(StarBase*)> prepare;
    };
    const Case cases[] = {
        {"a cancelled construction", "onUpgradeCancel",
         [](StarBase* base) -> std::function<void()> {
             Building* storage = base->createBuilding(Building::btTitanStorage, math::Vec2(10, 10), false);
             return [storage] { storage->cancelUpgrade(); };
         }},
        {"an expired building", "onBuildingExpired",
         [](StarBase* base) -> std::function<void()> {
             Building* mine = base->getBuildingByUID(2);
             return [mine] { mine->removeSelf(); };
         }},
        {"a boosted mine", "onCrystalsChange",
         [](StarBase* base) -> std::function<void()> {
             gameAPI::BaseMine* mine = base->getBuildingByUID(2)->getMine();
             return [mine] { mine->boost(); };
         }},
        {"a sold decoration, on the refund", "onCrystalsChange",
         [](StarBase* base) -> std::function<void()> {
             Decoration* decoration = base->createDecoration(kFlagUSA, {30, 30});
             return [decoration] { decoration->sell(); };
         }},
        {"a construction finishing in the base's step", "onUpgradeComplete",
         [this](StarBase* base) -> std::function<void()> {
             base->createBuilding(Building::btTitanStorage, math::Vec2(10, 10), false);
             advanceSeconds(20);
             return [base] { base->update(0.1f); };
         }},
        {"an instant upgrade", "onUpgradeComplete",
         [](StarBase* base) -> std::function<void()> {
             Building* storage = base->createBuilding(Building::btTitanStorage, math::Vec2(10, 10), false);
             storage->finishUpgradeFree();
             return [storage] { storage->upgradeInstantly(true); };
         }},
        {"a sold decoration, on the sale", "onDecorationSold",
         [](StarBase* base) -> std::function<void()> {
             Decoration* decoration = base->createDecoration(kFlagUSA, {30, 30});
             return [decoration] { decoration->sell(); };
         }},
    };
    for (const Case& c : cases) {
        for (bool insideScript : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (insideScript ? ", inside a script call" : ""));
            StarBase* base = currentBase();
            std::function<void()> trigger = c.prepare(base);
            ASSERT_TRUE(trigger);
            size_t actionsAtRelease = 0;
            bool released = false;
            hookOn(c.event, [&] {
                if (released) return;
                released = true;
                actionsAtRelease = mRecorder.actions().size();
                gameAPI::profile::releaseStarBase();
                EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
            });
            clearCalls();
            if (insideScript) {
                luaKiv::CallScope scriptCall;
                trigger();
            } else {
                trigger();
            }
            EXPECT_TRUE(released);
            EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
            EXPECT_EQ(mRecorder.actions().size(), actionsAtRelease) << actions();
            EXPECT_EQ(luaKiv::getCallDepth(), 0);
            mRecorder.clear();
            takeAsserts();
        }
    }
}

} // namespace star_base_release_test
