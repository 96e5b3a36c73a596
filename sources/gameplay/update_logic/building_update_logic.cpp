/*
 * Joins a building on the map to its record in the battle model and to its script object. Hits and
 * heals from the game go to the script's "receiveDamage", while makeDamage applies a hit to the
 * model and writes its attack records. setBuildingUID has to find a building before the
 * model-backed queries return more than their fallback values. Each update runs the optional
 * script step first and then places the listed sprites. The static registry is shared by all
 * building logics and does not own them.
 */
#include "sources/gameplay/update_logic/building_update_logic.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/graphics/2d/animsprite.h"
#include "native/math/math.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/update_logic/battle_model.h"

#include <algorithm>
#include <cmath>

using battle::ScriptArg;

// Plain pointers in no lasting order: a removal moves the last entry into the gap, so an index is
// good only until the next removal.
std::vector<BuildingUpdateLogic*> BuildingUpdateLogic::mBuildings;

// With 1024 buildings registered the object is still built, but it stays out of the registry and
// the searches do not find it.
BuildingUpdateLogic::BuildingUpdateLogic(GamePosition* position) : mPosition(position) {
    if (KIV_REPORT_MSG(int(mBuildings.size()) < kMaxBuildings, "canAdd()")) mBuildings.push_back(this);
}

// A logic that has left play gave up its entry in onLeavePlay; this covers one destroyed while
// still in play, which would otherwise leave a dangling pointer.
BuildingUpdateLogic::~BuildingUpdateLogic() {
    if (!hasLeftPlay()) leaveRegistry();
}

void BuildingUpdateLogic::onLeavePlay() {
    // The entry goes first, so whatever the base step runs can no longer find this building
    // through the registry.
    leaveRegistry();
    UpdateLogic::onLeavePlay();
}

void BuildingUpdateLogic::leaveRegistry() {
    auto it = std::find(mBuildings.begin(), mBuildings.end(), this);
    // Not being listed is normal here, for a building refused at the limit or one already removed.
    if (it == mBuildings.end()) return;
    *it = mBuildings.back();
    // Removing B from [A, B, C, D] first gives [A, D, C, D], then [A, D, C].
    mBuildings.pop_back();
}

bool BuildingUpdateLogic::update(float dt) {
    // The script runs before the sprites, so its changes to the sprite list take effect in the
    // same step.
    if (mNeedExternalUpdate) battle::call(getLuaObject(), "externalUpdate", {ScriptArg::num(dt)});
    updateListedSprites(dt);
    return true;
}

// Duplicates are not filtered: a sprite added twice takes two of the 24 entries and, when
// animated, advances twice per step.
void BuildingUpdateLogic::addSpriteToUpdateList(Sprite* sprite, math::Vec2 offset, int16_t layerOffset,
                                                bool keepLayer, bool animate) {
    if (!sprite) return;
    const luaKiv::ObjectHandle handle = luaKiv::findObjectHandle(sprite);
    // An entry keeps a handle instead of the pointer so that it can notice the sprite's
    // destruction; a sprite without a handle is therefore refused.
    if (!KIV_REPORT_MSG(handle.isSet(), "sprite")) return;
    if (!KIV_REPORT_MSG(mListedSprites.canAdd(), "canAdd()")) return;
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        KIV_LOG_ERROR("BuildingUpdateLogic::addSpriteToUpdateList: refused offset %f, %f\n", double(offset.x),
                      double(offset.y));
        // The sprite is still listed, at the building's centre, since a non-finite offset would
        // spoil its position at every step.
        offset = math::Vec2(0.0f, 0.0f);
    }
    // Only an animated sprite can be advanced; checked once here rather than at every step.
    if (animate && !KIV_REPORT_MSG(dynamic_cast<AnimSprite*>(sprite), "aminSpr")) animate = false;
    mListedSprites.add(ListedSprite{handle, offset, layerOffset, keepLayer, animate});
}

void BuildingUpdateLogic::removeSpriteFromUpdateList(Sprite* sprite) {
    if (!sprite) return;
    int index = -1;
    // Entries of destroyed sprites resolve to null and cannot match, as a null argument has
    // already returned.
    for (uint32_t i = 0; i < mListedSprites.size() && index < 0; ++i)
        if (luaKiv::resolveHandle(mListedSprites[i].sprite) == sprite) index = int(i);
    if (!KIV_REPORT_MSG(index >= 0, "index >= 0")) return;
    mListedSprites[uint32_t(index)] = mListedSprites.back();
    mListedSprites.resize(mListedSprites.size() - 1);
}

void BuildingUpdateLogic::updateListedSprites(float dt) {
    if (mListedSprites.empty() || !mPosition) return;
    const math::Vec2 centre = mPosition->getCenterPositionInPoints();
    const int z = mPosition->getZ();
    // The index advances only past a live entry; after a removal the same slot holds the former
    // last entry, which must be looked at too.
    for (uint32_t i = 0; i < mListedSprites.size();) {
        const ListedSprite& entry = mListedSprites[i];
        auto* sprite = static_cast<Sprite*>(luaKiv::resolveHandle(entry.sprite));
        if (!sprite) {
            // Destroyed by its owner: its entry goes, the last one moves here.
            mListedSprites[i] = mListedSprites.back();
            mListedSprites.resize(mListedSprites.size() - 1);
            continue;
        }
        ++i;
        // A hidden sprite keeps its entry but is neither moved nor animated until it is visible
        // again.
        if (!sprite->isVisible()) continue;
        sprite->setCenterPosition(centre + entry.offset);
        if (!entry.keepLayer) sprite->setLayer(math::addLayers(z, entry.layerOffset));
        // The cast relies on addSpriteToUpdateList having cleared the flag for anything that is
        // not an AnimSprite.
        if (entry.animate) static_cast<AnimSprite*>(sprite)->update(dt);
    }
}

int BuildingUpdateLogic::getBuildingType() const {
    return hasGameAPIBuilding() ? battle::model().getBuildingType(mBuildingUID) : -1;
}

int BuildingUpdateLogic::getBuildingLevel() const {
    return hasGameAPIBuilding() ? battle::model().getBuildingLevel(mBuildingUID) : 0;
}

bool BuildingUpdateLogic::receiveDamage(float damage, luaKiv::LuaRef) {
    // Written as a negated comparison so that NaN fails it too. Zero, negative and tiny amounts
    // such as 0.0005 end here without a log entry.
    if (!(double(damage) > 0.001)) return false;
    if (!battle::isUsableAmount(damage)) {
        KIV_LOG_ERROR("BuildingUpdateLogic::receiveDamage: refused damage %f\n", double(damage));
        return false;
    }
    return battle::call(getLuaObject(), "receiveDamage", {ScriptArg::num(damage)});
}

bool BuildingUpdateLogic::heal(float amount) {
    if (!(double(amount) > 0.001)) return false;
    if (!battle::isUsableAmount(amount)) {
        KIV_LOG_ERROR("BuildingUpdateLogic::heal: refused amount %f\n", double(amount));
        return false;
    }
    // A heal is negative damage to the script: heal(25) sends -25. It calls the script directly
    // because this class's receiveDamage would drop a negative amount.
    return battle::call(getLuaObject(), "receiveDamage", {ScriptArg::num(-double(amount))});
}

// The health at which the durability artifact may start.
static bool atBrink(float health) {
    // Zero counts as well, so a hit that takes all the health may also start the artifact.
    return health <= 0.1f;
}

// The order matters: preview the hit, have its records admitted, apply it, roll the artifact,
// write the record, then tell the script. Negative damage within the bound is accepted.
bool BuildingUpdateLogic::makeDamage(double damage) {
    if (!hasGameAPIBuilding()) return false;
    // A script's value that is not a number, or beyond any health, is no hit (and no heal).
    if (!std::isfinite(damage) || std::fabs(damage) > battle::kMaxDamage) {
        KIV_LOG_ERROR("BuildingUpdateLogic::makeDamage: refused damage %f\n", damage);
        return false;
    }
    battle::BattleModel& model = battle::model();
    // The records the hit may write are known before it is made: the damage when it costs whole
    // percents, the durability (at most: its artifact rolls once the hit is made) when it leaves
    // the building at the brink. A hit whose records the attack log would refuse is refused
    // whole, so the model and the server never hold a hit the replay lacks.
    if (model.getAttackStatus() == battle::sBattle) {
        const battle::BattleModel::HitPreview hit = model.previewHit(mBuildingUID, damage);
        const bool damageRecord = hit.applies && hit.percent != 0;
        const bool durabilityRecord = atBrink(hit.health) && hasDurabilityArtifact();
        if ((damageRecord || durabilityRecord) && !model.admitBuildingHit(damageRecord, durabilityRecord))
            return false;
    }
    const bool result = model.makeDamage(mBuildingUID, damage);
    bool started = false;
    // Health is read again after the hit. The roll stands last in the condition, so it is made
    // only for a building at the brink.
    if (atBrink(model.getHealth(mBuildingUID)) && canUseDurabilityArtifact()) {
        model.durabilityTower(mBuildingUID, true);
        started = true;
    }
    // When the artifact starts, one percent is taken off the recorded loss: 5 is written as 4, and
    // 1 becomes 0, which writes no damage record.
    int lost = model.getLastHitPercent(mBuildingUID);
    if (started && lost > 0) --lost; // a hit that cost nothing is no gain
    if (result && model.getAttackStatus() == battle::sBattle && lost != 0)
        model.buildingDamage(mBuildingUID, lost);
    if (started) battle::call(getLuaObject(), "startDurability", {ScriptArg::num(getDurabilityDuration())});
    return result;
}

void BuildingUpdateLogic::setBuildingUID(unsigned uid) {
    mBuildingUID = int(uid);
    mAttached = battle::model().hasBuilding(mBuildingUID);
    // Runs even when no building was found, so an override has to cope with that.
    applyModules();
}

bool BuildingUpdateLogic::hasGameAPIBuilding() const {
    // The flag keeps a logic whose UID is still the initial 0 from matching a building by
    // accident; the second test notices a building removed since.
    return mAttached && battle::model().hasBuilding(mBuildingUID);
}

math::Vec2 BuildingUpdateLogic::getCenterPosition() const {
    return mPosition ? mPosition->getCenterPosition() : math::Vec2(-1.0f, -1.0f);
}

float BuildingUpdateLogic::getRadius() const {
    return mPosition ? mPosition->getRadius() : 0.0f;
}

int BuildingUpdateLogic::getBuildingGroup() const {
    return hasGameAPIBuilding() ? battle::model().getBuildingGroup(mBuildingUID) : battle::kNumBuildingGroups;
}

bool BuildingUpdateLogic::isStateDestroyed() const {
    // Stricter than the brink: at health 0.05 the artifact may start, yet the building is not
    // destroyed. Without an attached building the answer is false.
    return hasGameAPIBuilding() && double(battle::model().getHealth(mBuildingUID)) < 0.001;
}

void BuildingUpdateLogic::onHealEffect() {
    battle::call(getLuaObject(), "onHealEffect");
}

// The platform may move only if every building found on its square lies wholly inside that square.
bool BuildingUpdateLogic::canSpacePlatformMove() const {
    if (!hasGameAPIBuilding() || battle::model().getBuildingType(mBuildingUID) != battle::kBtSpacePlatform ||
        !mPosition) {
        KIV_REPORT_MSG(false, "!\"Invalid building type for check moving!\"");
        return false;
    }
    const math::Vec2 corner = mPosition->getPosition();
    const int x0 = int(corner.x), y0 = int(corner.y), s = mPosition->getSize();
    std::vector<const BuildingUpdateLogic*> standing;
    // Samples every second cell: a platform of size 4 at (10, 10) looks at x and y of 10 and 12.
    for (int y = y0; y < y0 + s; y += 2) {
        for (int x = x0; x < x0 + s; x += 2) {
            GameLuaObject* object = pathfinder::getObjectAt(x, y);
            UpdateLogic* logic = object ? object->getUpdateLogic() : nullptr;
            if (!logic || logic->getType() != ltBuilding) continue;
            auto* building = static_cast<const BuildingUpdateLogic*>(logic);
            // A large building turns up at several sampled cells but needs checking once.
            if (std::find(standing.begin(), standing.end(), building) == standing.end())
                standing.push_back(building);
        }
    }
    for (const BuildingUpdateLogic* building : standing) {
        const GamePosition* position = building->getGamePosition();
        if (!position) continue;
        const math::Vec2 c = position->getPosition();
        const int x = int(c.x), y = int(c.y), n = position->getSize();
        // For a platform at 10 of size 6, covering 10 to 15, a building at 14 of size 2 ends at 15
        // and fits; one of size 3 ends at 16 and blocks the move. The platform itself passes this
        // test if the grid returns it.
        if (x < x0 || y < y0 || x + n - 1 >= x0 + s || y + n - 1 >= y0 + s) return false;
    }
    return true;
}

void BuildingUpdateLogic::replay_absorbDamage() {
    battle::call(getLuaObject(), "replay_absorbDamage");
}

void BuildingUpdateLogic::replay_durability(bool value) {
    battle::call(getLuaObject(), "replay_durability", {ScriptArg::boolean(value)});
}

void BuildingUpdateLogic::replay_onHealEffect() {
    battle::call(getLuaObject(), "replay_onHealEffect");
}

void BuildingUpdateLogic::replay_onTargetCrit(int targetId) {
    battle::call(getLuaObject(), "replay_onTargetCrit", {ScriptArg::num(targetId)});
}

void BuildingUpdateLogic::replay_onTowerReflectionDamage(int value) {
    battle::call(getLuaObject(), "replay_onTowerReflectionDamage", {ScriptArg::num(value)});
}

void BuildingUpdateLogic::replay_onTowerStartBerserkEffect() {
    battle::call(getLuaObject(), "replay_onTowerStartBerserkEffect");
}

void BuildingUpdateLogic::replay_towerStartQuantumEffect() {
    battle::call(getLuaObject(), "replay_towerStartQuantumEffect");
}

int BuildingUpdateLogic::getBuildingsCount() {
    return int(mBuildings.size());
}

BuildingUpdateLogic* BuildingUpdateLogic::getBuilding(int index) {
    if (!KIV_REPORT_MSG(index >= 0 && index < int(mBuildings.size()),
                        "index >= 0 && index < (int)mBuildings.size()"))
        return nullptr;
    return mBuildings[size_t(index)];
}

BuildingUpdateLogic* BuildingUpdateLogic::findByUID(int uid) {
    // Logics that were never given a UID hold 0, so a search for 0 can return one of them.
    for (BuildingUpdateLogic* building : mBuildings)
        if (building->mBuildingUID == uid) return building;
    return nullptr;
}
