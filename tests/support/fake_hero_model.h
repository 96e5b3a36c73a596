// A hero base model for the hero tests: ability records, hero pads and the heroes' numbers kept in
// maps, attack-log records and sounds noted as lines.
#pragma once

#include "sources/gameplay/update_logic/hero_update_logic.h"

#include <map>
#include <string>
#include <vector>

namespace test {

class FakeHeroModel : public hero_battle::HeroBaseModel {
public:
    struct Pad {
        bool heroOnPad = false;
        int heroesSize = 1;
        int heroType = 0;
    };

    FakeHeroModel() { hero_battle::installModel(this); }
    ~FakeHeroModel() override { hero_battle::installModel(nullptr); }

    bool hasStarBase() override { return starBase; }
    int getBaseMode() override { return mode; }
    bool getAbilityConfig(int type, hero_battle::AbilityConfig* out) override {
        auto it = abilities.find(type);
        if (it == abilities.end()) return false;
        *out = it->second;
        return true;
    }
    void heroAbility(int uid, int type, float first, float duration, float reload) override {
        log.push_back("ability " + std::to_string(uid) + " " + std::to_string(type) + " " + num(first) + " " +
                      num(duration) + " " + num(reload));
    }
    int getOwnedHeroesCount() override { return owned; }
    int getMaxHeroesInDefend() override { return maxInDefend; }
    float getDefendersSpawnDelay() override { return spawnDelay; }
    bool isHeroPad(int uid) override { return pads.count(uid) != 0; }
    bool padHasHero(int uid) override { return isHeroPad(uid) && pads[uid].heroOnPad; }
    int getPadHeroesSize(int uid) override { return isHeroPad(uid) ? pads[uid].heroesSize : 0; }
    int getPadHeroType(int uid) override { return isHeroPad(uid) ? pads[uid].heroType : 3; }
    void playSound(const char* name) override { sounds.push_back(name); }

    static std::string num(float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(value));
        return text;
    }

    bool starBase = true;
    int mode = hero_battle::kModeAttack;
    std::map<int, hero_battle::AbilityConfig> abilities;
    std::map<int, Pad> pads;
    int owned = 3;
    int maxInDefend = 10;
    float spawnDelay = 1.0f;
    std::vector<std::string> log;
    std::vector<std::string> sounds;
};

} // namespace test
