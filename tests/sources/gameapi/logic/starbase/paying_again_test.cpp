// A payment raises a handler, and the handler may run the very method that pays, on the same
// object. Each paying method is run once alone, then once with a payment's handler that runs it
// again. Both run as a script's bound calls do, under a notification hold: the handler hears of
// the payment once the first call has applied, sent and charged, and its call is a second action
// priced on the settled state. Every call that applies pays, sends and changes what one call
// alone does, and a call the settled state refuses pays and sends nothing.
#include "proto/pvp_duel_tournament.pb.h"
#include "sources/gameapi/logic/advisors/advisor.h"
#include "sources/gameapi/logic/buildings/civil/mines.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"
#include "sources/gameapi/logic/buildings/military/tech_center.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/shield/shield.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/wargames/war_games.h"
#include "native/core/call_gate.h"
#include "tests/sources/gameapi/logic/starbase/whole_base_fixture.h"

#include <functional>
#include <string>
#include <utility>

namespace paying_again_test {

using gameAPI::BaseUnitResearch;
using gameAPI::Building;
using gameAPI::Hero;
using gameAPI::Shield;
using gameAPI::StarBase;
namespace dt = game_logic::pvp_duel_tournament;

constexpr int kTechCenter = 5, kRocket = 0;

// Finishing costs 1 crystal a minute and 60 an hour, with no free window; titan costs a crystal
// for every 10. Besides the whole base's objects: a tech centre (5) whose rocket charges cost 10
// titan and 2 of its 10 places, a tank hero in repair for an hour, a premium advisor who gives
// an energy for 2 titan, a one-day shield of 10 crystals reloading for 2 days and a two-day one of
// 20 without reload, and a corporation pack of 100 corporation crystals for 40.
class PayingAgainTest : public test::WholeBaseFixture {
protected:
    void SetUp() override {
        WholeBaseFixture::SetUp();
        test::installFinishPrices();
        test::installCrystalsPerTenUnits();
        gameAPI::WarGames::resetClassState();
        plist::Elem techs = install(gameAPI::techs::kTechnologiesConfig);
        for (int type = 0; type < gameAPI::techs::numTechTypes; ++type) {
            plist::Elem levels = techs.addArray(gameAPI::techs::getTechTypeName(type));
            for (int level = 0; level < 2; ++level) {
                plist::Elem entry = levels.addDict(nullptr);
                entry.addInt("researcher_level", 1);
                entry.addInt("prod_cost", 10);
                entry.addString("prod_cost_resource", "titan");
                entry.addString("prod_time", "60s");
                entry.addInt("places_count", 2);
            }
        }
        plist::Elem facility = install(config::getIndexByName("tech_facility")).addArray("tech_facility");
        for (int level = 0; level < 2; ++level) {
            plist::Elem entry = facility.addDict(nullptr);
            entry.addInt("capacity", 10 * level);
            entry.addFloat("speed", 1.0f);
        }
        plist::Elem advisor = install(config::getIndexByName("advisor_premium"));
        advisor.addString("buy_extend_time", "1d");
        plist::Elem level = advisor.addDict("level_1");
        level.addBool("exchange_resources", true);
        level.addFloat("exchange_ratio", 2.0f);
        level.addFloat("mining_ratio", 1.0f);
        level.addString("time_for_extend", "30d");
        const plist::Elem shields = install(config::getIndexByName("shield"));
        const struct {
            const char* key;
            int cost;
            const char* duration;
            const char* reload;
        } kinds[] = {{"one_day", 10, "1d", "2d"}, {"two_days", 20, "2d", "0s"}};
        for (const auto& kind : kinds) {
            const plist::Elem entry = shields.addDict(kind.key);
            entry.addInt("crystal_cost", kind.cost);
            entry.addString("duration_days", kind.duration);
            entry.addString("reload_days", kind.reload);
        }
        plist::Elem pack =
            install(config::getIndexByName("corporations")).addDict("corp_crystals_pack").addDict("small");
        pack.addInt("corp_crystals", 100);
        pack.addInt("crystals_cost", 40);
    }
    void TearDown() override {
        gameAPI::WarGames::resetClassState();
        WholeBaseFixture::TearDown();
    }

    // The whole base with the records above.
    StarBase* payingBase() {
        return currentBase([](test::ProfileBuilder& builder) {
            builder.building(kTechCenter, Building::btTechCenter);
            game_logic::heroes::Hero tank = records::hero(game_logic::heroes::HERO_TYPE_TANK, 1, 1);
            tank.set_received_damage(50);
            tank.set_repair_start_time(uint32_t(kServerNow - 100));
            tank.set_repair_finish_time(uint32_t(kServerNow + 3600));
            *builder.edit().mutable_star_base()->mutable_builds(0)->add_heroes() = tank;
            auto* adviser = builder.edit().mutable_profile_advisers()->mutable_premium_adviser();
            adviser->set_active(true);
            adviser->set_level(1);
        });
    }

    // War games counting down for an hour, as their state answer tells.
    void countingDown(StarBase* base) {
        gameAPI::WarGames* games = base->getWarGames();
        games->requestCurrentState();
        dt::TournamentPlayerStateInfo state;
        state.set_status(dt::TOURNAMENT_COUNTDOWN);
        state.set_countdown_timestamp(uint32_t(kServerNow + 3600));
        const std::string body = state.SerializeAsString();
        GSProtocol::Response response(mRecorder.lastRequestHandle(), nullptr, "state", 0, nullptr);
        response.status = sCompleted;
        response.data = body.data();
        response.dataSize = uint32_t(body.size());
        games->onEvent(EVENT_GS_REQUEST_FINISHED, &response);
    }
    // The requests to the path made since the mark.
    int requestsSince(size_t mark, const std::string& path) const {
        const std::vector<std::string>& requests = mRecorder.requests();
        int count = 0;
        for (size_t i = mark; i < requests.size(); ++i)
            count += requests[i].find(path) != std::string::npos;
        return count;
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

gameAPI::TechCenter* techCenterOf(StarBase* base) {
    return base->getBuildingByUID(kTechCenter)->getTechCenter();
}

Hero* tankOf(StarBase* base) {
    return base->getHeroesInventory()->getHeroByType(Hero::tank);
}

int flagType() {
    return gameAPI::Decoration::getTypeByName("flag_usa");
}

TEST_F(PayingAgainTest, EachCallThatAppliesPaysSendsAndActsOnce) {
    // Enough titan that a call's price does not depend on the titan an outer call took.
    const auto moreTitan = [](StarBase* base) { base->creditResource(0, 1000); };
    const struct {
        const char* name;
        const char* event;                     // the payment's handler that runs the method again
        std::function<void(StarBase*)> before; // what the method needs first (not measured)
        std::function<bool(StarBase*)> call;   // the paying method
        int applied;                           // calls that apply when the handler runs it again
        std::function<int(StarBase*)> effect;  // what the calls changed, as a count
        bool merged = false; // the applied calls' orders go as one action of their summed value
        int dearer = 0;      // titan the handler's call takes beyond the first's (a higher level)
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
        {"resource purchase with room for one more unit", "onCrystalsChange",
         [](StarBase* base) { EXPECT_TRUE(base->addResource(0, base->getFreeSpaceForResource(0) - 101)); },
         [](StarBase* base) { return base->buyResource(gameAPI::resources::rtTitan, 100); }, 1,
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
         [](StarBase* base) { return killerOf(base)->levelUpInstantly(true); }, 2,
         [](StarBase* base) { return killerOf(base)->getLevel(); }, false, 1},
        {"hero level-up instantly, again from the titan's handler", "onChangeResourcesCount", moreTitan,
         [](StarBase* base) { return killerOf(base)->levelUpInstantly(true); }, 2,
         [](StarBase* base) { return killerOf(base)->getLevel(); }, false, 1},
        {"hero repair finish", "onCrystalsChange", nullptr,
         [](StarBase* base) { return tankOf(base)->finishRepair(); }, 1,
         [](StarBase* base) { return tankOf(base)->isRepairInProgress() ? 0 : 1; }},
        {"tech production", "onChangeResourcesCount", nullptr,
         [](StarBase* base) { return techCenterOf(base)->addTechToProduction(kRocket, 1); }, 2,
         [](StarBase* base) {
             gameAPI::TechCenter* center = techCenterOf(base);
             return center->getProductionNumTechGroups() > 0 ? center->getProductionTechCount(0) : 0;
         }},
        {"shield purchase", "onCrystalsChange", nullptr,
         [](StarBase* base) { return base->getShield()->purchase(Shield::stOneDay); }, 1,
         [](StarBase* base) { return base->getShield()->getShieldRemainedTime() / 86400; }},
        {"shield purchase of a kind without reload", "onCrystalsChange", nullptr,
         [](StarBase* base) { return base->getShield()->purchase(Shield::stTwoDays); }, 2,
         [](StarBase* base) { return base->getShield()->getShieldRemainedTime() / 86400; }},
        {"decoration purchase", "onCrystalsChange", nullptr,
         [](StarBase* base) {
             return gameAPI::Decoration::buy(flagType(), base, {10.0f, 10.0f}) != nullptr;
         },
         1, [](StarBase* base) { return base->getDecorationsCount(flagType()); }},
        {"resource exchange", "onChangeResourcesCount", nullptr,
         [](StarBase* base) { return base->getPremiumAdvisor()->exchangeResource(0, 100, 1); }, 2,
         [](StarBase* base) { return base->getResource(1); }},
        {"resource exchange with room for one and a half", "onChangeResourcesCount",
         [](StarBase* base) { EXPECT_TRUE(base->addResource(1, base->getFreeSpaceForResource(1) - 75)); },
         [](StarBase* base) { return base->getPremiumAdvisor()->exchangeResource(0, 100, 1); }, 1,
         [](StarBase* base) { return base->getResource(1); }},
        {"corporation pack", "onCrystalsChange", nullptr,
         [](StarBase* base) { return base->getCorporationInfo()->buyPack("small"); }, 2,
         [](StarBase* base) { return base->getCorporationInfo()->getCorporationCrystals(); }},
        {"war games countdown skip", "onCrystalsChange", [this](StarBase* base) { countingDown(base); },
         [](StarBase* base) {
             base->getWarGames()->requestSkipCountdown();
             return true;
         },
         1, [this](StarBase*) { return requestsSince(0, "skip_countdown"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One call alone, then one whose payment's handler runs it again, each on a new base.
        Outcome alone, again;
        for (const bool nested : {false, true}) {
            StarBase* base = payingBase();
            ASSERT_NE(base, nullptr);
            if (c.before) c.before(base);
            const int crystals = base->getCrystals();
            const int titan = base->getResource(0);
            const int effect = c.effect(base);
            bool armed = nested;
            hookOn(c.event, [&] {
                const luaKiv::NotifyHold call; // the handler's bound call
                if (std::exchange(armed, false)) c.call(base);
            });
            mRecorder.clear();
            const size_t requests = mRecorder.requests().size();
            {
                const luaKiv::NotifyHold call; // the script's bound call
                c.call(base);
            }
            gameAPI::protocol::sendActions(false); // a port's run of orders goes as one action
            EXPECT_FALSE(armed);
            // What the call sent: its actions, then the paths of its other requests.
            std::string sent = actions();
            for (size_t i = requests; i < mRecorder.requests().size(); ++i)
                sent += ";" + mRecorder.requests()[i];
            Outcome& outcome = nested ? again : alone;
            outcome = {crystals - base->getCrystals(), titan - base->getResource(0), sent,
                       c.effect(base) - effect};
            hookOn(c.event, [] {});
            gameAPI::profile::releaseStarBase();
            takeAsserts();
        }
        ASSERT_NE(alone.sent, "") << "the call alone applies";
        ASSERT_GT(alone.effect, 0) << "the call alone applies";
        EXPECT_EQ(again.crystals, c.applied * alone.crystals);
        EXPECT_EQ(again.titan, c.applied * alone.titan + c.dearer);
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
