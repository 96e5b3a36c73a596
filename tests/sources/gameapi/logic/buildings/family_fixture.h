// Fixture of the building family tests: bases of the real building classes from records, with a
// headquarters holding titan, crystals, a drone and a cancel refund of 55 %.
#pragma once

#include "sources/gameapi/logic/buildings/building_kinds.h"

#include <vector>

#include "tests/support/star_base_support.h"

namespace test {

class FamilyFixture : public StarBaseFixture {
protected:
    static constexpr uint32_t kHQ = 1;

    void SetUp() override {
        StarBaseFixture::SetUp();
        registerTestBuildingKinds(false);
        plist::Elem resources = install(gameAPI::resources::kResourcesConfig);
        resources.addInt("cancelResourceRestorePercent", 55);
        resources.addInt("expPerRank", 100);
        plist::Elem hq =
            config::get(config::getIndexByName("mining")).getElement("headquarters").getElementAt(1);
        hq.removeElement("capacity");
        hq.addInt("capacity", 5000);
    }
    static game_logic::builds::Build record(uint32_t uid, int type, uint32_t level) {
        game_logic::builds::Build build =
            records::build(uid, game_logic::builds::BuildType(gameAPI::builds::buildingTypeToWire(type)));
        build.set_level(level);
        return build;
    }
    // The started base of the builder (its mode and records) with the builds, a headquarters of
    // the titan, the crystals and a drone; assertions, actions and script calls so far forgotten.
    gameAPI::StarBase* baseWith(const std::vector<game_logic::builds::Build>& builds, int titan = 0,
                                int crystals = 0, ProfileBuilder builder = ProfileBuilder(pd::MODE_OWN)) {
        builder.crystals(uint32_t(crystals))
            .storage(kHQ, gameAPI::Building::btHeadquarters, {0, titan, 0, 0, 0, 1})
            .drone(500);
        if (builder.edit().mode() != pd::MODE_OWN) builder.modeRecords();
        for (const game_logic::builds::Build& build : builds)
            *builder.edit().mutable_star_base()->add_builds() = build;
        gameAPI::StarBase* base = make(builder.build());
        base->start();
        takeAsserts();
        mRecorder.clear();
        clearCalls();
        return base;
    }
    static int titan(gameAPI::StarBase* base) { return base->getResource(gameAPI::resources::rtTitan); }
    void tick(gameAPI::StarBase* base, double seconds) {
        advanceSeconds(seconds);
        base->update(0.0f);
    }
};

} // namespace test
