// A fixture of an own base with one object of each paying kind: a headquarters with a hero, a
// titan mine with its boost, a star port with a ship, an academy researching marines and a
// garbage, with the configs of their prices; decorations of one kind can be bought.
#pragma once

#include "sources/gameapi/logic/buildings/military/unit_research.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/logic/buildings/building_fixture.h"
#include "tests/sources/gameapi/logic/buildings/star_port_kinds.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"

#include <functional>

namespace test {

class WholeBaseFixture : public BuildingFixture {
protected:
    static constexpr uint32_t kHQ = 1, kMine = 2, kPort = 3, kAcademy = 4, kGarbage = 11;

    void SetUp() override {
        BuildingFixture::SetUp();
        installStarPortKinds();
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
        // Marines are researched at the academy for 10 titan in an hour.
        plist::Elem marines =
            config::get(gameAPI::units::kUnitsConfig).getElement(gameAPI::units::getUnitTypeName(kMarine));
        for (int level = 0; level < 3; ++level) {
            plist::Elem entry = marines.getElementAt(uint32_t(level));
            entry.addInt("researcher_level", 1);
            entry.addInt("research_cost", 10);
            entry.addString("research_cost_resource", "titan");
            entry.addString("research_time", "1h");
        }
        plist::Elem asteroid = install(config::getIndexByName("garbage")).addDict("asteroid1");
        asteroid.addInt("remove_cost", 100);
        asteroid.addString("remove_cost_resource", "titan");
        asteroid.addString("remove_time", "1m30s");
        fillHeroesConfig(install(config::getIndexByName("heroes")));
    }

    // An own base with a headquarters (1) holding a killer hero of level 1, a titan mine (2), a
    // star port of level 2 with a ship of level 1 (3), an academy (4) and a garbage (11), made
    // the profile's current base; `more` adds records of its own first.
    gameAPI::StarBase* currentBase(const std::function<void(ProfileBuilder&)>& more = nullptr) {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.crystals(1000)
            .storage(1, gameAPI::Building::btHeadquarters, {0, 1000, 0, 0, 0, 1})
            .building(kMine, gameAPI::Building::btTitanMine)
            .building(kPort, gameAPI::Building::btStarPort, 2)
            .building(kAcademy, gameAPI::Building::btAcademy)
            .garbage(kGarbage)
            .drone(500);
        *builder.edit().mutable_star_base()->mutable_builds(0)->add_heroes() =
            records::hero(game_logic::heroes::HERO_TYPE_KILLER, 1, 1);
        for (auto& build : *builder.edit().mutable_star_base()->mutable_builds())
            if (build.uid() == kPort) {
                auto* ship = build.add_star_ships();
                ship->set_id(1);
                ship->set_level(1);
            }
        if (more) more(builder);
        gameAPI::StarBase* base = make(builder.build());
        base->start();
        gameAPI::profile::setStarBase(mBase.release());
        takeAsserts();
        return base;
    }
};

} // namespace test
