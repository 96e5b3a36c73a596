/*
 * Links the pad and the heroes of one type in both directions: the pad shares ownership of them in
 * its list, and each hero carries the pad's uid. load restores both links from the record without
 * issuing an action, while setHero and removeHero change them and also tell the server. The
 * getters answer from the first hero in the list.
 */
#include "sources/gameapi/logic/buildings/military/hero_pad.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/military/military_buildings.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"

namespace gameAPI {

HeroPad::~HeroPad() {
    mHeroes.clear();
}

bool HeroPad::load(const game_logic::builds::Build& info) {
    if (!Building::load(info)) return false;
    // A record without a defender is a normal empty pad, so loading still succeeds.
    if (!info.has_hero_defender()) {
        KIV_LOG_INFO("heroInfo.has_hero_defender = false\n");
        return true;
    }
    if (!info.hero_defender().has_hero_type()) {
        KIV_LOG_INFO("heroInfo.has_hero_type = false\n");
        return true;
    }
    const int heroType = Hero::typeFromProto(info.hero_defender().hero_type());
    mStarBase->getHeroesInventory()->getHeroesByType(mHeroes, heroType);
    // A hero type the inventory cannot supply leaves the pad empty but does not fail the
    // building's load. The error is logged in every mode, the report is left out in the editor.
    if (mHeroes.empty()) {
        if (mStarBase->getMode() != StarBase::modeEditor)
            KIV_REPORT_MSG(false, "!\"There is no loaded hero!\"");
        KIV_LOG_ERROR("set hero DEFENDER failed, hero isn't valide or not loaded( type = %d)\n", heroType);
        return true;
    }
    for (const auto& hero : mHeroes)
        hero->setHeroPadUID(int(getUID()));
    return true;
}

bool HeroPad::onUpgradeProcessFinished(Process* upgradeProcess) {
    // The scripts told of the new level may remove the pad (the base is taken first) or release
    // the base (nothing more is done).
    StarBase* starBase = mStarBase;
    const profile::BaseWatch watch;
    if (!Building::onUpgradeProcessFinished(upgradeProcess)) return false;
    if (!watch.holds()) return true;
    // Only the local starBase is used from here, as the pad itself may be gone. The loop walks a
    // copy of the list, so a change to the base's own list cannot invalidate it.
    if (const StarBase::BuildingList* ports = starBase ? starBase->getBuildings(btStarPort) : nullptr)
        for (Building* port : StarBase::BuildingList(*ports))
            if (StarPort* starPort = port->getStarPort()) starPort->recalcProductionTime();
    return true;
}

void HeroPad::takeOff() {
    // A hero that already carries another pad's uid keeps it.
    for (const auto& hero : mHeroes)
        if (hero->getHeroPadUID() == int(getUID())) hero->setHeroPadUID(0);
}

// The old heroes must be released before the list is refilled, since takeOff finds them through
// it. If the inventory has none of the type, setHeroToDefence issues no action, yet sendActions
// still runs and the result is true.
bool HeroPad::setHero(int heroType) {
    // The heroes taken off carry no pad: the server learns of the new choice below.
    takeOff();
    mStarBase->getHeroesInventory()->getHeroesByType(mHeroes, heroType);
    KIV_LOG_INFO("set hero to HeroPad( type = %d)\n", heroType);
    setHeroToDefence();
    for (const auto& hero : mHeroes)
        hero->setHeroPadUID(int(getUID()));
    protocol::sendActions(false);
    return true;
}

bool HeroPad::setHeroToDefence() {
    if (mHeroes.empty()) return false;
    protocol::starBaseAction(protocol::sbaHeroEnableToDefense,
                             {protocol::Param("hero_type", Hero::typeToProto(mHeroes.front()->getType())),
                              protocol::Param("build_id", int(getUID()))});
    return true;
}

bool HeroPad::removeHero() {
    if (mHeroes.empty()) return false;
    protocol::starBaseAction(protocol::sbaHeroDisableToDefense, {protocol::Param("build_id", int(getUID()))});
    // Must come before the list is cleared, or the heroes would keep this pad's uid.
    takeOff();
    mHeroes.clear();
    return true;
}

Hero* HeroPad::getHero() const {
    return mHeroes.empty() ? nullptr : mHeroes.front().get();
}

int HeroPad::getHeroType() const {
    return mHeroes.empty() ? Hero::numTypes : mHeroes.front()->getType();
}

int HeroPad::getHeroLevel() const {
    return mHeroes.empty() ? 0 : mHeroes.front()->getLevel();
}

int HeroPad::getHeroGrade() const {
    return mHeroes.empty() ? 0 : mHeroes.front()->getGrade();
}

// A negative level gets a null handle instead of being converted to a huge index: -1 would become
// 4294967295. A missing entry or key is reported, and the radius is then 50.
float HeroPad::getInfo_detectionRadius(int level) {
    const plist::Elem params = level >= 0 ? config::get(config::getIndexByName("buildings"))
                                                .getElement("hero_pad")
                                                .getElementAt(uint32_t(level))
                                          : plist::Elem();
    KIV_REPORT(params.isValid());
    const plist::Elem speedAttr = params.getElement("detection_radius");
    KIV_REPORT(speedAttr.isValid());
    return speedAttr.getFloat(50.0f);
}

} // namespace gameAPI
