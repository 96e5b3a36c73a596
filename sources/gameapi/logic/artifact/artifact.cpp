/*
 * Keeps the rules of a single artifact: its owner, level bounds, id and reading from a server
 * record, and lists the type values for scripts. An activation asks the matching canActivate
 * method, which wants a free artifact, an owner type in range, the right kind and no ban in the
 * config, and then writes one owner field. Ids come from one counter shared by all artifacts, so
 * it has to stand at or above the loaded ids before generateUID is called.
 */
#include "sources/gameapi/logic/artifact/artifact.h"

#include "native/lua/binding.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/units/unit.h"

#include <cstdint>
#include <cstring>

namespace gameAPI {

namespace {

// Wider than an int so that a server counter beyond the int range is stored unchanged and then
// refused by generateUID instead of wrapping to a negative id.
int64_t gLastUID = 0;

plist::Elem artifactsConfig() {
    return config::get(config::getIndexByName("modules")).getElement("artifacts");
}

plist::Elem typeEntry(int type) {
    return artifactsConfig().getElement(Artifact::getArtifactTypeName(type));
}

// The config lists exceptions: an owner without a flag under disabledKey is allowed, and so is an
// empty owner name. A type with no entry of its own is available to nobody.
bool isAvailable(int type, const char* disabledKey, const char* ownerName) {
    const plist::Elem entry = typeEntry(type);
    if (!entry.isValid()) return false;
    if (!ownerName || !*ownerName) return true;
    return !entry.getElement(disabledKey).getElement(ownerName).getBool(false);
}

// Kind membership of a type; out-of-range values report as the owner check names them.
bool isOfKind(int type, artifacts::ArtifactKind kind, const char* wrong, const char* unknown) {
    // The range is tested before artifactKind is asked, so a type outside the enum gets a report
    // and false instead of a lookup.
    if (type >= 0 && type < Artifact::numTypes) return artifacts::artifactKind(type) == kind;
    if (type == Artifact::numTypes) KIV_REPORT_MSG(false, wrong);
    KIV_REPORT_MSG(false, unknown);
    return false;
}

} // namespace

Artifact::Artifact(int type, int level) : mType(type), mLevel(level) {
    if (!KIV_REPORT_MSG(level <= getMaxLevel(), "Invalid artifact level!")) mLevel = getMaxLevel();
    // A negative level becomes 0 without a report, because the level later serves as an unsigned
    // index into the config's "levels".
    if (mLevel < 0) mLevel = 0;
}

const char* Artifact::getArtifactTypeName(int type) {
    if (!KIV_REPORT_MSG(type < numTypes, "artifactType < numTypes") || type < 0) return "";
    return artifacts::artifactTypeName(type);
}

// A null name skips the loop and ends like an unknown one, with a report and numTypes.
int Artifact::getArtifactTypeByName(const char* name) {
    for (int type = 0; name && type < numTypes; ++type)
        if (std::strcmp(name, artifacts::artifactTypeName(type)) == 0) return type;
    KIV_REPORT_MSG(false, "Unknown artifact type name!");
    return numTypes;
}

// Wire types start at 1: wire 1 is local type 0, while wire 0 gives -1, which is reported and
// turned into numTypes.
int Artifact::typeFromProto(int wireType) {
    const int type = wireType - 1;
    if (!KIV_REPORT_MSG(type < numTypes && type >= 0, "artifactType < numTypes")) return numTypes;
    return type;
}

int Artifact::typeToProto(int type) {
    KIV_REPORT_MSG(type < numTypes, "artifactType < numTypes");
    return type + 1;
}

bool Artifact::isForUnit(int type) {
    return isOfKind(type, artifacts::akUnit, "Artifact::isForUnit(). Wrong artifact type",
                    "Artifact::isForUnit(). Unknown artifact type");
}

bool Artifact::isForHero(int type) {
    return isOfKind(type, artifacts::akHero, "Artifact::isForHero(). Wrong artifact type",
                    "Artifact::isForHero(). Unknown artifact type");
}

bool Artifact::isForTower(int type) {
    return isOfKind(type, artifacts::akTower, "Artifact::isForTower(). Wrong artifact type",
                    "Artifact::isForTower(). Unknown artifact type");
}

bool Artifact::getInfo_isAvailableForHero(int type, int heroType) {
    return isAvailable(type, "disabled_for_heroes", Hero::getTypeName(heroType));
}

bool Artifact::getInfo_isAvailableForTower(int type, int towerType) {
    // The tower is mapped to its group's base first, so one flag under the base tower's name
    // covers every variant in the group.
    return isAvailable(type, "disabled_for_towers", Building::getTypeName(getTowerTypeByType(towerType)));
}

bool Artifact::getInfo_isAvailableForUnit(int type, int unitType) {
    return isAvailable(type, "disabled_for_units", units::getUnitTypeName(unitType));
}

int Artifact::getTowerTypeByType(int buildingType) {
    using namespace builds;
    // The first column is the base type that the whole row maps to, so the order within a row
    // matters: btTeslaTower_am and btSpaceTeslaTower both give btTeslaTower.
    static const int kGroups[][3] = {
        {btGattlingTower, btGattlingTower_am, btSpaceGattlingTower},
        {btRocketLauncher, btRocketLauncher_am, btSpaceRocketLauncher},
        {btMultiRocket, btMultiRocket_am, btSpaceMultiRocket},
        {btAntiAircraftTower, btAntiAircraftTower_am, btSpaceAntiAircraftTower},
        {btTeslaTower, btTeslaTower_am, btSpaceTeslaTower},
        {btPlasmaTower, btPlasmaTower_am, btSpacePlasmaTower},
    };
    for (const auto& group : kGroups)
        for (int member : group)
            if (member == buildingType) return group[0];
    // A building outside the table is its own base.
    return buildingType;
}

void Artifact::setUIDCounter(int64_t value) {
    gLastUID = value;
}

int64_t Artifact::getUIDCounter() {
    return gLastUID;
}

bool Artifact::canActivateForUnit(int unitType) const {
    // An artifact has one owner at a time, whatever its kind; it must be taken off before it can
    // be set elsewhere.
    if (isActive()) return false;
    if (!KIV_REPORT_MSG(unitType < kNoUnit && unitType >= 0, "unitType < units::numUnitTypes")) return false;
    if (!isForUnit(mType)) return false;
    // A unit the config disables is refused quietly here, whereas the hero and tower checks report
    // it.
    return getInfo_isAvailableForUnit(mType, unitType);
}

bool Artifact::canActivateForHero(int heroType) const {
    if (isActive()) return false;
    if (!KIV_REPORT_MSG(heroType < kNoHero && heroType >= 0, "heroType < Hero::numTypes")) return false;
    if (!isForHero(mType)) return false;
    return KIV_REPORT_MSG(getInfo_isAvailableForHero(mType, heroType), "can");
}

bool Artifact::canActivateForTower(int towerType) const {
    if (isActive()) return false;
    if (!KIV_REPORT_MSG(towerType < kNoTower && towerType >= 0, "towerType < Building::numBuildingTypes"))
        return false;
    if (!isForTower(mType)) return false;
    return KIV_REPORT_MSG(getInfo_isAvailableForTower(mType, towerType), "can");
}

// Repeats the check itself, so a direct call cannot skip it. Any refusal is reported here; callers
// for whom a refusal is normal ask canActivateForUnit first.
bool Artifact::activateForUnit(int unitType) {
    if (!KIV_REPORT_MSG(canActivateForUnit(unitType), "Fail to activate artifact for unit.")) return false;
    mUnitsType = unitType;
    return true;
}

bool Artifact::activateForHero(int heroType) {
    if (!KIV_REPORT_MSG(canActivateForHero(heroType), "Fail to activate artifact for hero.")) return false;
    mHeroType = heroType;
    return true;
}

// Expects the base type of a tower group: the value is stored as passed, and ArtifactList compares
// it with base types when it looks for a tower's artifacts.
bool Artifact::activateForTower(int towerType) {
    if (!KIV_REPORT_MSG(canActivateForTower(towerType), "Fail to activate artifact for tower.")) return false;
    mTowerType = towerType;
    return true;
}

// Resets all three owner fields, because isActive is true as long as one of them is below its "no
// owner" value. False means there was nothing to take off.
bool Artifact::deactivate() {
    if (!isActive()) return false;
    mUnitsType = kNoUnit;
    mHeroType = kNoHero;
    mTowerType = kNoTower;
    return true;
}

void Artifact::setLevel(int level) {
    // A level out of range leaves the old one in place; it is not cut as in the constructor.
    // Callers that add levels have to limit the sum first.
    if (!KIV_REPORT(level <= getMaxLevel()) || level < 0) return;
    mLevel = level;
}

bool Artifact::generateUID() {
    // An id is given once; -1 marks an artifact that has none yet.
    if (!KIV_REPORT(mUID == -1)) return false;
    // The test comes before the increment, so INT32_MAX is the last id given and a refused call
    // leaves the counter where it was.
    if (!KIV_REPORT_MSG(gLastUID >= 0 && gLastUID < INT32_MAX, "Artifact id is too high!")) return false;
    mUID = int(++gLastUID);
    return true;
}

// All refusals come before the first field is written, so a refused record leaves the artifact
// unchanged.
bool Artifact::load(const game_logic::modules::Artifact& msg) {
    artifacts::GameArtifact record;
    if (!artifacts::artifactFromProto(msg, &record)) return false;
    // An id beyond the int range or an unknown type could not be reported back; refused.
    if (!KIV_REPORT_MSG(int(record.type) < int(numTypes), "artifactType < numTypes")) return false;
    if (!KIV_REPORT_MSG(record.id <= uint32_t(INT32_MAX), "Artifact id is too high!")) return false;
    mUID = int(record.id);
    mType = record.type;
    mLevel = int(record.level);
    mPlayerSeen = record.playerSee;
    mPlayerSeenSetup = record.playerSeeSetup;
    // A negative owner in the record leaves the field as it is, which means "no owner" only on a
    // fresh artifact; ArtifactList makes a new one for each record.
    if (record.unitType >= 0) mUnitsType = record.unitType;
    if (record.heroType >= 0) mHeroType = record.heroType;
    if (record.towerType >= 0) mTowerType = record.towerType;
    // The generator is set up only for an artifact that is set on a tower; the rest are complete
    // here.
    if (mTowerType >= kNoTower) return true;

    const plist::Elem entry = typeEntry(mType);
    if (!entry.isValid()) return true;
    const plist::Elem level = entry.getElement("levels").getElementAt(uint32_t(mLevel));
    // The level's own entry comes first; when the list has none for this level, the values are
    // looked up in the type's entry.
    const plist::Elem holder = level.isValid() ? level : entry;
    const plist::Elem probability = holder.getElement("probability");
    KIV_REPORT_MSG(probability.isValid(), "Invalid artifact type!");
    const int attempts = probability.getElement("attempts").getInt(0);
    const int actions = probability.getElement("actions").getInt(0);
    const float delay = probability.getElement("delay").getFloat(0.0f);
    mHasProbability = true;
    // The generator takes actions before attempts, the reverse of the order read above; both are
    // ints, so a swap would compile unnoticed.
    mRandom.init(actions, attempts, double(delay));
    return true;
}

int Artifact::getLevelParam(const char* name) {
    // Relies on the enum order: the tower types run from tTowersDurability up to numTypes.
    if (mType < tTowersDurability || mType >= numTypes) return 0;
    if (!mLevelParamRead) {
        // Marked before the read, so a missing value is kept as 0 too. The first call settles the
        // value for this artifact; a later call with another name or after setLevel returns the
        // same number.
        mLevelParamRead = true;
        const plist::Elem level = typeEntry(mType).getElement("levels").getElementAt(uint32_t(mLevel));
        mLevelParam = name && *name ? level.getElement(name).getInt(0) : 0;
    }
    return mLevelParam;
}

// Each call draws anew, so code that needs the same outcome again asks isUsing.
bool Artifact::rollUsing() {
    mIsUsing = mRandom.roll();
    return mIsUsing;
}

} // namespace gameAPI

// The values scripts name as fields of Artifact.
namespace {
// Written out by hand: a type added to the artifact list needs its own line here before scripts
// can name it.
constexpr luaKiv::EnumEntry kArtifactScriptConstants[] = {
    {"Artifact", "tResurrection", gameAPI::artifacts::tResurrection},
    {"Artifact", "tClonning", gameAPI::artifacts::tClonning},
    {"Artifact", "tDestruction", gameAPI::artifacts::tDestruction},
    {"Artifact", "tBerserk", gameAPI::artifacts::tBerserk},
    {"Artifact", "tQuantum", gameAPI::artifacts::tQuantum},
    {"Artifact", "tDurability", gameAPI::artifacts::tDurability},
    {"Artifact", "tAbsorption", gameAPI::artifacts::tAbsorption},
    {"Artifact", "tReactivity", gameAPI::artifacts::tReactivity},
    {"Artifact", "tHeroesDestruction", gameAPI::artifacts::tHeroesDestruction},
    {"Artifact", "tReversibility", gameAPI::artifacts::tReversibility},
    {"Artifact", "tHeroesReactivity", gameAPI::artifacts::tHeroesReactivity},
    {"Artifact", "tReflection", gameAPI::artifacts::tReflection},
    {"Artifact", "tHeroesDurability", gameAPI::artifacts::tHeroesDurability},
    {"Artifact", "tHeroesQuantum", gameAPI::artifacts::tHeroesQuantum},
    {"Artifact", "tHeroesResurrection", gameAPI::artifacts::tHeroesResurrection},
    {"Artifact", "tHeroesBerserk", gameAPI::artifacts::tHeroesBerserk},
    {"Artifact", "tTowersDurability", gameAPI::artifacts::tTowersDurability},
    {"Artifact", "tTowersQuantum", gameAPI::artifacts::tTowersQuantum},
    {"Artifact", "tTowersDestruction", gameAPI::artifacts::tTowersDestruction},
    {"Artifact", "tTowersRampage", gameAPI::artifacts::tTowersRampage},
    {"Artifact", "tTowersAbsorption", gameAPI::artifacts::tTowersAbsorption},
    {"Artifact", "tTowersReflection", gameAPI::artifacts::tTowersReflection},
    {"Artifact", "numTypes", gameAPI::artifacts::numTypes},
};
} // namespace
KIV_LUA_ENUMS(kArtifactScriptConstants);
