// The fixture of the building tests: an own base of the real building classes, a headquarters
// (uid 1) holding titan, with small configs for the storages and a crystal-bought kind.
#pragma once

#include "tests/support/star_base_support.h"

namespace test {

// Config arrays are indexed by level, so entry 0 is level 0. What SetUp installs is shared by the
// tests of a derived fixture, and changing a number here changes results they expect.
class BuildingFixture : public StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        registerTestBuildingKinds(false);
        plist::Elem resources = install(gameAPI::resources::kResourcesConfig);
        resources.addInt("cancelResourceRestorePercent", 50);
        resources.addInt("expPerRank", 100);
        // Four levels, 0 to 3, each with a health of 1000.
        plist::Elem buildings = installBuildingLevels(4, 1000);
        plist::Elem storage = buildings.getElement("titan_storage");
        for (uint32_t level = 0; level < 4; ++level) {
            plist::Elem entry = storage.getElementAt(level);
            // The costs are 100, 200, 300 and 400 titan for levels 0 to 3.
            entry.addInt("cost", 100 * int(level + 1));
            entry.addString("cost_resource", "titan");
            entry.addString("build_time", "10s");
            entry.addInt("hq_level", 1);
        }
        buildings.getElement("dron_pod").getElementAt(0).addString("build_time", "10s");
        plist::Elem limits = install(config::getIndexByName("building_limits"));
        for (const char* kind : {"titan_storage", "dron_pod"}) {
            plist::Elem byHq = limits.addArray(kind);
            // Indexed by the level of the headquarters: none at level 0, three at levels 1 and 2.
            for (int count : {0, 3, 3})
                byHq.addInt(nullptr, count);
        }
        plist::Elem crystals = install(config::getIndexByName("buildings_crystals")).addArray("dron_pod");
        // Only the entry that costs 50 has a discount price, so the others show what happens
        // without one.
        for (int cost : {0, 50, 100}) {
            plist::Elem entry = crystals.addDict(nullptr);
            entry.addInt("crystal_cost", cost);
            if (cost == 50) entry.addInt("crystal_discount_cost", 30);
        }
        plist::Elem mining = config::get(config::getIndexByName("mining"));
        // Replaces the capacity of level 1, the level ownBase uses, so that larger stocks fit.
        mining.getElement("headquarters").getElementAt(1).removeElement("capacity");
        mining.getElement("headquarters").getElementAt(1).addInt("capacity", 5000);
    }

    // The fixture owns the returned base, and the pointer dies with mBase.
    gameAPI::StarBase* ownBase(int titan, int crystals = 0) {
        gameAPI::StarBase* base =
            make(ProfileBuilder(pd::MODE_OWN)
                     .crystals(uint32_t(crystals))
                     .storage(1, gameAPI::Building::btHeadquarters, {0, titan, 0, 0, 0, 1})
                     .drone(500)
                     .build());
        base->start();
        // Drops what loading and starting raised, so a test sees only its own asserts.
        takeAsserts();
        return base;
    }
};

} // namespace test
