// Small configs of star ports, their ships and two unit kinds, for the tests of ports.
// Ships of levels 0 to 3 holding 0, 10, 20 and 30 places; each step costs 100 titan a level
// (the build 100) and takes an hour; a port holds two ships at level 1 and three from level 2.
// Marines take 2 places and cost 10 titan, grenadiers 3 places and 20 titan, 10 s each.
#pragma once

#include "native/common/config.h"
#include "native/core/plist/elem.h"
#include "sources/gameapi/logic/units/unit.h"

namespace test {

constexpr int kMarine = 0, kGrenadier = 1;

inline void installStarPortKinds() {
    const auto install = [](int index) {
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        config::set(index, root, "");
        return plist::Elem(root);
    };
    plist::Elem ports = install(config::getIndexByName("star_port")).addArray("star_port");
    for (int count : {0, 2, 3, 3})
        ports.addDict(nullptr).addInt("ships_max_count", count);
    plist::Elem ships = install(config::getIndexByName("star_port_ship")).addArray("star_port_ship");
    for (int level = 0; level < 4; ++level) {
        plist::Elem entry = ships.addDict(nullptr);
        entry.addInt("places_count", 10 * level);
        entry.addInt("star_port_level", level < 2 ? 1 : 2);
        entry.addInt("cost", 100 * (level + 1));
        entry.addString("cost_resource", "titan");
        entry.addString("build_time", "1h");
    }
    plist::Elem units = install(gameAPI::units::kUnitsConfig);
    const struct { int type, places, cost; } kinds[] = {{kMarine, 2, 10}, {kGrenadier, 3, 20}};
    for (const auto& kind : kinds) {
        plist::Elem levels = units.addArray(gameAPI::units::getUnitTypeName(kind.type));
        for (int level = 0; level < 3; ++level) {
            plist::Elem entry = levels.addDict(nullptr);
            entry.addString("researcher", "academy");
            entry.addInt("places_count", kind.places);
            entry.addInt("prod_cost", kind.cost);
            entry.addString("prod_cost_resource", "titan");
            entry.addString("prod_time", "10s");
        }
    }
    install(config::getIndexByName("attack")).addString("mercenaries_cooldown", "10m");
}

} // namespace test
