// A payment raises a handler, and the handler may run the very method that pays, on the same
// object. Each paying method is run once alone, then once with a payment's handler that runs it
// again: every call that applies pays, sends and changes what one call alone does, and a call
// the handler's call made pointless pays nothing in the end and sends nothing.
#include "sources/gameapi/logic/buildings/civil/mines.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "tests/sources/gameapi/logic/starbase/whole_base_fixture.h"

#include <functional>
#include <string>
#include <utility>

namespace paying_again_test {

using gameAPI::BaseUnitResearch;
using gameAPI::Building;
using gameAPI::Hero;
using gameAPI::StarBase;

// Finishing costs 1 crystal a minute and 60 an hour, with no free window; titan costs a crystal
// for every 10.
class PayingAgainTest : public test::WholeBaseFixture {
protected:
    void SetUp() override {
        WholeBaseFixture::SetUp();
        test::installFinishPrices();
        test::installCrystalsPerTenUnits();
    }

    // What a call changed: the crystals and titan it took, what it sent, its effect.
    struct Outcome {
        int crystals = 0;
        int titan = 0;
        std::string sent;
        int effect = 0;
    };
};

int countOf(const std::string& text, const std::string& part) {
    if (part.empty()) return 0;
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

BaseUnitResearch* academyOf(StarBase* base) {
    return base->getBuildingByUID(4)->getUnitResearch();
}

Hero* killerOf(StarBase* base) {
    return base->getHeroesInventory()->getHeroByType(Hero::killer);
}

gameAPI::StarPort* portOf(StarBase* base) {
    return base->getBuildingByUID(3)->getStarPort();
}

TEST_F(PayingAgainTest, EachCallThatAppliesPaysSendsAndActsOnce) {
    // Enough titan that a call's price does not depend on the titan an outer call took.
    const auto moreTitan = [](StarBase* base) { base->addResource(0, 1000); };
    const struct {
        const char* name;
        const char* event;                     // the payment's handler that runs the method again
        std::function<void(StarBase*)> before; // what the method needs first (not measured)
        std::function<bool(StarBase*)> call;   // the paying method
        int applied;                           // calls that apply when the handler runs it again
        std::function<int(StarBase*)> effect;  // what the calls changed, as a count
        bool merged = false; // the applied calls' orders go as one action of their summed value
    } cases[] = {
        {"mine boost", "onCrystalsChange", nullptr,
         [](StarBase* base) { return base->getBuildingByUID(2)->getMine()->boost(); }, 1,
         [](StarBase* base) { return base->getBuildingByUID(2)->getMine()->isBoosting() ? 1 : 0; }},
        {"garbage removal", "onChangeResourcesCount", nullptr,
         [](StarBase* base) { return base->getGarbageByUID(11)->startRemove(); }, 1,
         [](StarBase* base) { return base->getGarbageByUID(11)->isRemoving() ? 1 : 0; }},
        {"ship upgrade start", "onChangeResourcesCount", nullptr,
         [](StarBase* base) { return portOf(base)->startShipUpgrade(0); }, 1,
         [](StarBase* base) { return portOf(base)->isShipUpgrading(0) ? 1 : 0; }},
        {"unit production", "onChangeResourcesCount", nullptr,
         [](StarBase* base) { return portOf(base)->addUnitToProduction(test::kMarine, 1); }, 2,
         [](StarBase* base) {
             gameAPI::StarPort* port = portOf(base);
             return port->getProductionNumUnitGroups() > 0 ? port->getProductionUnitCount(0) : 0;
         },
         true},
        {"research start", "onChangeResourcesCount", nullptr,
         [](StarBase* base) { return academyOf(base)->startUnitUpgrade(test::kMarine); }, 1,
         [](StarBase* base) { return academyOf(base)->isUnitUpgrading() ? 1 : 0; }},
        {"research finish", "onCrystalsChange",
         [](StarBase* base) { academyOf(base)->startUnitUpgrade(test::kMarine); },
         [](StarBase* base) { return academyOf(base)->finishUnitUpgrade(); }, 1,
         [](StarBase* base) { return academyOf(base)->getUnitLevel(test::kMarine); }},
        {"research instantly", "onCrystalsChange", nullptr,
         [](StarBase* base) { return academyOf(base)->upgradeUnitInstantly(test::kMarine); }, 1,
         [](StarBase* base) { return academyOf(base)->getUnitLevel(test::kMarine); }},
        {"research instantly, again from the titan's handler", "onChangeResourcesCount", nullptr,
         [](StarBase* base) { return academyOf(base)->upgradeUnitInstantly(test::kMarine); }, 1,
         [](StarBase* base) { return academyOf(base)->getUnitLevel(test::kMarine); }},
        {"resource purchase", "onCrystalsChange", nullptr,
         [](StarBase* base) { return base->buyResource(gameAPI::resources::rtTitan, 100); }, 2,
         [](StarBase* base) { return base->getResource(0); }},
        {"ship upgrade finish", "onCrystalsChange", [](StarBase* base) { portOf(base)->startShipUpgrade(0); },
         [](StarBase* base) { return portOf(base)->finishShipUpgrade(0); }, 1,
         [](StarBase* base) { return portOf(base)->getShipLevel(0); }},
        {"hero level-up start", "onChangeResourcesCount", nullptr,
         [](StarBase* base) { return killerOf(base)->startLevelUp(); }, 1,
         [](StarBase* base) { return killerOf(base)->isLevelUpInProgress() ? 1 : 0; }},
        {"hero level-up finish", "onCrystalsChange", [](StarBase* base) { killerOf(base)->startLevelUp(); },
         [](StarBase* base) { return killerOf(base)->finishLevelUp(); }, 1,
         [](StarBase* base) { return killerOf(base)->getLevel(); }},
        {"hero level-up instantly", "onCrystalsChange", moreTitan,
         [](StarBase* base) { return killerOf(base)->levelUpInstantly(true); }, 1,
         [](StarBase* base) { return killerOf(base)->getLevel(); }},
        {"hero level-up instantly, again from the titan's handler", "onChangeResourcesCount", moreTitan,
         [](StarBase* base) { return killerOf(base)->levelUpInstantly(true); }, 1,
         [](StarBase* base) { return killerOf(base)->getLevel(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One call alone, then one whose payment's handler runs it again, each on a new base.
        Outcome alone, again;
        for (const bool nested : {false, true}) {
            StarBase* base = currentBase();
            ASSERT_NE(base, nullptr);
            if (c.before) c.before(base);
            const int crystals = base->getCrystals();
            const int titan = base->getResource(0);
            const int effect = c.effect(base);
            bool armed = nested;
            hookOn(c.event, [&] {
                if (std::exchange(armed, false)) c.call(base);
            });
            mRecorder.clear();
            c.call(base);
            gameAPI::protocol::sendActions(false); // a port's run of orders goes as one action
            EXPECT_FALSE(armed);
            Outcome& outcome = nested ? again : alone;
            outcome = {crystals - base->getCrystals(), titan - base->getResource(0), actions(),
                       c.effect(base) - effect};
            hookOn(c.event, [] {});
            gameAPI::profile::releaseStarBase();
            takeAsserts();
        }
        ASSERT_NE(alone.sent, "") << "the call alone applies";
        ASSERT_GT(alone.effect, 0) << "the call alone applies";
        EXPECT_EQ(again.crystals, c.applied * alone.crystals);
        EXPECT_EQ(again.titan, c.applied * alone.titan);
        if (c.merged) {
            std::string summed = alone.sent;
            const size_t value = summed.rfind("value=1)");
            ASSERT_NE(value, std::string::npos) << summed;
            summed.replace(value, 8, "value=" + std::to_string(c.applied) + ")");
            EXPECT_EQ(again.sent, summed);
        } else {
            EXPECT_EQ(countOf(again.sent, alone.sent), c.applied) << again.sent;
        }
        EXPECT_EQ(again.effect, c.applied * alone.effect);
    }
}

} // namespace paying_again_test
