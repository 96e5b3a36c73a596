// The hero pad: the heroes of one type that defend the base from it, restored from the pad's
// record and chosen by the player.
#pragma once

#include "sources/gameapi/logic/buildings/building_class.h"

#include <memory>
#include <vector>

namespace gameAPI {

class Hero;

class HeroPad : public Building {
public:
    using Building::Building;
    bool load(const game_logic::builds::Build& info) override;
    BuildingType getBuildingType() const override { return btHeroPad; }
    // The building's handling, then every star port takes the new times.
    bool onUpgradeProcessFinished(Process* upgradeProcess) override;

    // Puts the heroes of the type on the pad, reports them and sends at once; always true.
    bool setHero(int heroType);
    bool setHeroToDefence(); // false when the pad is empty
    bool removeHero();       // false when the pad is empty
    Hero* getHero() const;
    int getHeroType() const;  // numTypes when empty
    int getHeroLevel() const; // 0 when empty
    int getHeroGrade() const; // 0 when empty
    int getHeroesSize() const { return int(mHeroes.size()); }
    static float getInfo_detectionRadius(int level); // "detection_radius", 50 when absent

protected:
    ~HeroPad() override;

private:
    void takeOff(); // the heroes on the pad leave it
    std::vector<std::shared_ptr<Hero>> mHeroes;
};
KIV_BUILDING_CLASS(SpaceHeroPad, HeroPad, btSpaceHeroPad)

} // namespace gameAPI
