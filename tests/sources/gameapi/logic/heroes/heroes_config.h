// The heroes config of the hero tests: two grades of each type, up to level `levels` / 2 (3) for
// 5 cards and up to level `levels` (6) for 10; level-ups cost 1000 titan (999 to level 2) and take
// 200 s; three attack slots from headquarters level 1.
#pragma once

#include "native/core/plist/elem.h"

namespace test {

inline void fillHeroesConfig(plist::Elem heroes, int levels = 6) {
    plist::Elem grades = heroes.addDict("grade_info");
    for (const char* type : {"tank", "killer", "healer"}) {
        plist::Elem list = grades.addArray(type);
        for (int grade = 1; grade <= 2; ++grade) {
            plist::Elem entry = list.addDict(nullptr);
            entry.addInt("max_hero_level", grade * levels / 2);
            entry.addInt("upgrade_price", grade * 5);
        }
    }
    plist::Elem prices = heroes.addArray("heroes_research_price");
    for (int level = 1; level <= levels; ++level) {
        plist::Elem entry = prices.addDict(nullptr);
        entry.addInt("cost", level == 2 ? 999 : 1000);
        entry.addString("cost_resource", "titan");
        entry.addString("research_duration", "200s");
    }
    plist::Elem slots = heroes.addArray("attack_slots_count");
    for (int count : {0, 3, 3})
        slots.addInt(nullptr, count);
}

// The three kinds at level 1 of 300 health, grade 1 of 100 more, up to level 3.
inline void fillHeroesHealth(plist::Elem heroes) {
    plist::Elem levels = heroes.addDict("heroes_params");
    plist::Elem grades = heroes.addDict("grade_info");
    for (const char* type : {"tank", "killer", "healer"}) {
        levels.addArray(type).addDict(nullptr).addInt("hp", 300);
        plist::Elem grade = grades.addArray(type).addDict(nullptr);
        grade.addInt("hp", 100);
        grade.addInt("max_hero_level", 3);
    }
}

} // namespace test
