/*
 * Owns the player's artifacts and turns the player's changes to them into star base actions for
 * the server. An artifact enters the list through append and is freed through destroy, which tie
 * its script handles to its lifetime. Setting an owner, taking an artifact off and marking it seen
 * change the local object first and then send the action, while a fuse is sent before the local
 * change. Loading replaces the whole list and moves the shared id counter, so pointers taken
 * earlier are dead afterwards.
 */
#include "sources/gameapi/logic/artifact/artifact_list.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>

namespace gameAPI {

ArtifactList::ArtifactList(StarBase* starBase) : StarBaseModule(starBase) {
    KIV_REPORT(mStarBase);
    luaKiv::attachObject(this);
}

ArtifactList::~ArtifactList() {
    // Detached before the artifacts go, so no script can reach the list through a handle while it
    // is being emptied.
    luaKiv::detachObject(this); // every script handle of the list goes dead
    clear();
}

// Takes ownership: the artifact must come from new, since destroy deletes it.
void ArtifactList::append(Artifact* artifact) {
    mArtifacts.push_back(artifact);
    luaKiv::attachObject(artifact);
}

// The handles are detached before the delete so that none points at freed memory. The caller has
// already taken the pointer out of mArtifacts, as clear and upgradeArtifact do.
void ArtifactList::destroy(Artifact* artifact) {
    luaKiv::detachObject(artifact);
    delete artifact;
}

void ArtifactList::clear() {
    std::vector<Artifact*> removed;
    // The member is emptied before the first delete, so a look at the list during the loop finds
    // it empty and never meets a freed pointer.
    removed.swap(mArtifacts);
    for (Artifact* artifact : removed)
        destroy(artifact);
}

bool ArtifactList::load(const game_logic::modules::PlayerModules& modules) {
    clear();
    // Local ids continue above every loaded one, so a new artifact never takes a loaded id.
    int64_t highest =
        modules.has_artifacts_last_uid() ? int64_t(modules.artifacts_last_uid()) : Artifact::getUIDCounter();
    for (int i = 0; i < modules.artifacts_size(); ++i) {
        // Gets the number of artifacts kept as well as the position, because refused records make
        // the two differ.
        if (!readsRecord(i, modules.artifacts_size(), int(mArtifacts.size()), kMaxArtifacts, [](int rest) {
                KIV_LOG_WARNING("The artifact list keeps %d artifacts: %d further records are passed over\n",
                                kMaxArtifacts, rest);
            }))
            break;
        const auto& record = modules.artifacts(i);
        auto* artifact = new Artifact();
        if (!artifact->load(record)) {
            // A refused record is dropped alone and loading goes on. It was never appended, so it
            // has no script handle and a plain delete is enough.
            delete artifact;
            continue;
        }
        // With a sent counter of 40 and loaded ids 12 and 57, this ends at 57 and the next new
        // artifact gets 58.
        highest = std::max<int64_t>(highest, artifact->getUID());
        append(artifact);
    }
    // A sent counter beyond the int range is stored as it is; addArtifact then fails in
    // generateUID.
    Artifact::setUIDCounter(highest);
    markLoaded();
    return true;
}

// Adds to the local list only; no action is sent. A level above the maximum is refused here, while
// a negative one is raised to 0 by the constructor.
bool ArtifactList::addArtifact(int type, int level) {
    if (!KIV_REPORT_MSG(type < Artifact::numTypes && type >= 0, "type < Artifact::numTypes")) return false;
    if (!KIV_REPORT_MSG(level <= Artifact::getMaxLevel(), "Fail to add artifact, level is too high!"))
        return false;
    auto* artifact = new Artifact(type, level);
    if (!artifact->generateUID()) {
        delete artifact;
        return false;
    }
    append(artifact);
    return true;
}

// The shared end of the three activations, called once the owner is already set on the artifact.
bool ArtifactList::activated(Artifact* artifact, int action, const char* ownerKey, int wireOwner) {
    protocol::starBaseAction(action,
                             {{"artifact_id", int32_t(artifact->getUID())}, {ownerKey, int32_t(wireOwner)}});
    // In this mode clear deletes every artifact, including the one just set, so the id is read for
    // the action beforehand and the caller must not use its pointer after the call.
    if (mStarBase && mStarBase->isEventOwnMode()) clear();
    return true;
}

bool ArtifactList::activateArtifactForUnit(Artifact* artifact, int unitType) {
    if (!KIV_REPORT(artifact)) return false;
    // canActivateForUnit is asked first so that an artifact already in use or of another kind is
    // refused quietly; activateForUnit alone would report it.
    if (!artifact->canActivateForUnit(unitType) || !artifact->activateForUnit(unitType)) return false;
    return activated(artifact, protocol::sbaSetArtifactToUnitsById, "units_type",
                     units::typeToProto(unitType));
}

bool ArtifactList::activateArtifactForHero(Artifact* artifact, int heroType) {
    if (!KIV_REPORT(artifact)) return false;
    if (!artifact->canActivateForHero(heroType) || !artifact->activateForHero(heroType)) return false;
    return activated(artifact, protocol::sbaSetArtifactToHero, "hero_type", Hero::typeToProto(heroType));
}

bool ArtifactList::activateArtifactForTower(Artifact* artifact, int towerType) {
    if (!KIV_REPORT(artifact)) return false;
    if (!artifact->canActivateForTower(towerType) || !artifact->activateForTower(towerType)) return false;
    return activated(artifact, protocol::sbaSetArtifactToTower, "tower_type",
                     Building::typeToProto(towerType));
}

bool ArtifactList::deactivateArtifact(Artifact* artifact) {
    // An artifact that is set nowhere makes deactivate return false, so no action goes out for it.
    if (!KIV_REPORT(artifact) || !artifact->deactivate()) return false;
    protocol::starBaseAction(protocol::sbaTakeoffArtifact, {{"artifact_id", int32_t(artifact->getUID())}});
    return true;
}

bool ArtifactList::setSeen(Artifact* artifact, bool seen, bool setup) {
    // The pointer is only compared with those in the list, not read through, so a null or outdated
    // one is refused before it is used.
    if (!KIV_REPORT_MSG(contains(artifact), "can")) return false;
    // An unchanged flag counts as success and sends nothing, so repeated calls cost no further
    // actions.
    if ((setup ? artifact->isPlayerSeenSetup() : artifact->isPlayerSeen()) == seen) return true;
    if (setup)
        artifact->setPlayerSeenSetup(seen);
    else
        artifact->setPlayerSeen(seen);
    // The server is told only when a flag is set; clearing one stays local.
    if (seen)
        protocol::starBaseAction(setup ? protocol::sbaArtifactsSetPlayerSeeSetup
                                       : protocol::sbaArtifactsSetPlayerSee,
                                 {{"object_id", int32_t(artifact->getUID())}});
    return true;
}

bool ArtifactList::setArtifactPlayerSeen(Artifact* artifact, bool seen) {
    return setSeen(artifact, seen, false);
}

bool ArtifactList::setArtifactPlayerSeenSetup(Artifact* artifact, bool seen) {
    return setSeen(artifact, seen, true);
}

bool ArtifactList::isUpgradeValid(int upgradeUID, int donorUID) const {
    // Id 0 passes, but -1, the mark of an artifact without an id, does not. An artifact cannot be
    // its own donor, as it would be deleted and then raised.
    return KIV_REPORT_MSG(upgradeUID >= 0 && donorUID >= 0 && upgradeUID != donorUID,
                          "Fail to upgrade artifact! UIDs are invalid!");
}

bool ArtifactList::upgradeArtifact(int upgradeUID, int donorUID) {
    if (!KIV_REPORT_MSG(isUpgradeValid(upgradeUID, donorUID), "Fail to upgrade artifact!")) return false;
    // Both are found before anything changes: a fuse the server could not make is not sent.
    Artifact* donorArtifact = getArtifactByUID(donorUID);
    Artifact* masterArtifact = getArtifactByUID(upgradeUID);
    // The single | evaluates both sides, so when both artifacts are missing both are reported.
    if (!KIV_REPORT(donorArtifact != nullptr) | !KIV_REPORT(masterArtifact != nullptr)) return false;
    protocol::starBaseAction(protocol::sbaUpgradeArtifacts, {{"upgrade_artifact_id", int32_t(upgradeUID)},
                                                             {"donor_artifact_id", int32_t(donorUID)}});
    protocol::sendActions(false);
    // Read before the donor is deleted. Levels count from 0, so a donor at 0 still adds 1; a donor
    // at 2 adds 3 and takes a master from 1 to 4, or to the maximum if that is lower.
    const int bonus = donorArtifact->getLevel() + 1;
    // The donor was found in this list above, so the search cannot end at end(), which erase would
    // not accept.
    mArtifacts.erase(std::find(mArtifacts.begin(), mArtifacts.end(), donorArtifact));
    destroy(donorArtifact);
    // setLevel ignores a level above the maximum, so without the min a bonus that overshoots would
    // be lost entirely.
    masterArtifact->setLevel(std::min(masterArtifact->getLevel() + bonus, Artifact::getMaxLevel()));
    // The handler is called last, when the donor is gone and the new level is in place.
    if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr)
        handler->onArtifactListUpdated(true);
    return true;
}

Artifact* ArtifactList::getArtifactByIndex(int index) const {
    if (!KIV_REPORT_MSG(index >= 0 && index < getArtifactsCount(), "Artifact index invalid!")) return nullptr;
    return mArtifacts[size_t(index)];
}

// Returns null without a report, so callers decide whether a missing id is an error.
Artifact* ArtifactList::getArtifactByUID(int uid) const {
    for (Artifact* artifact : mArtifacts)
        if (artifact->getUID() == uid) return artifact;
    return nullptr;
}

bool ArtifactList::hasArtifact(int type) const {
    return std::any_of(mArtifacts.begin(), mArtifacts.end(),
                       [type](const Artifact* a) { return a->getType() == type; });
}

bool ArtifactList::contains(const Artifact* artifact) const {
    return artifact && std::find(mArtifacts.begin(), mArtifacts.end(), artifact) != mArtifacts.end();
}

// The owner getter is passed in, so one search serves units, heroes and towers. The first match in
// list order wins. An ownerType of kNoUnit with getUnitsType would match an artifact that is on no
// unit.
const Artifact* ArtifactList::findOnOwner(int type, int (Artifact::*owner)() const, int ownerType) const {
    for (const Artifact* artifact : mArtifacts)
        if (artifact->getType() == type && (artifact->*owner)() == ownerType) return artifact;
    return nullptr;
}

bool ArtifactList::checkArtifactWithParams(int type, int unitType) const {
    return findOnOwner(type, &Artifact::getUnitsType, unitType) != nullptr;
}

bool ArtifactList::checkArtifactWithParamsForHero(int type, int heroType) const {
    return findOnOwner(type, &Artifact::getHeroType, heroType) != nullptr;
}

bool ArtifactList::checkArtifactWithParamsForTower(int type, int towerType) const {
    return findOnOwner(type, &Artifact::getTowerType, Artifact::getTowerTypeByType(towerType)) != nullptr;
}

// 0 means either no such artifact or one at level 0; checkArtifactWithParams tells the two apart.
int ArtifactList::getArtifactLevelForUnit(int type, int unitType) const {
    const Artifact* artifact = findOnOwner(type, &Artifact::getUnitsType, unitType);
    return artifact ? artifact->getLevel() : 0;
}

int ArtifactList::getArtifactLevelForHero(int type, int heroType) const {
    const Artifact* artifact = findOnOwner(type, &Artifact::getHeroType, heroType);
    return artifact ? artifact->getLevel() : 0;
}

int ArtifactList::getArtifactLevelForTower(int type, int towerType) const {
    const Artifact* artifact =
        findOnOwner(type, &Artifact::getTowerType, Artifact::getTowerTypeByType(towerType));
    return artifact ? artifact->getLevel() : 0;
}

// Counts over the whole tower group. isActive matters only when kNoTower is passed: it leaves out
// artifacts set nowhere, though those on units and heroes still count.
int ArtifactList::getArtifactCountByOwnerType(int towerType) const {
    const int base = Artifact::getTowerTypeByType(towerType);
    return int(std::count_if(mArtifacts.begin(), mArtifacts.end(), [base](const Artifact* a) {
        return a->isActive() && a->getTowerType() == base;
    }));
}

// The list still owns the returned artifacts; the pointers hold until the next clear, load or fuse
// that removes them.
std::vector<Artifact*> ArtifactList::getArtifactsForTower(int towerType) const {
    const int base = Artifact::getTowerTypeByType(towerType);
    std::vector<Artifact*> out;
    for (Artifact* artifact : mArtifacts)
        if (artifact->getTowerType() == base) out.push_back(artifact);
    return out;
}

std::vector<Artifact*> ArtifactList::getArtifactsByType(int type) const {
    std::vector<Artifact*> out;
    for (Artifact* artifact : mArtifacts)
        if (artifact->getType() == type) out.push_back(artifact);
    return out;
}

// New means not yet seen in the setup sense; setArtifactPlayerSeen changes the other flag and does
// not lower this number.
int ArtifactList::getNumNewArtifacts() const {
    return int(std::count_if(mArtifacts.begin(), mArtifacts.end(),
                             [](const Artifact* a) { return !a->isPlayerSeenSetup(); }));
}

// Read from the config on each call; a missing key counts as false.
bool ArtifactList::canFuseAnyArtifacts() {
    return config::get(config::getIndexByName("modules")).getElement("fuse_any_artifacts").getBool(false);
}

} // namespace gameAPI
