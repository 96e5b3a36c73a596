/*
 * Owns the sound groups and works out, from the listener's place, whether a new sound may play and
 * how loud a placed one is. Each frame updateAll moves the listener after the camera, marks
 * members for a new volume if it moved far enough, and runs down the delay timers. Sounds join and
 * leave through GameSound::setGroup or their destructor; a group keeps plain pointers and holds no
 * references, so a sound must leave before it is gone. Volume changes only set a flag on the
 * members, which compute the product in their own update.
 */
#include "native/game/gamesound/gamesoundgroup.h"

#include "native/core/log.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/core/seams.h"
#include "native/game/gamesound/gamesound.h"
#include "native/media/sound/sorted_by_name.h"

#include <cmath>
#include <cstring>

namespace {

// Sorted by name, which the lookups by lower bound depend on; insertions must keep that order.
SimpleArray<GameSoundGroup*, GameSoundGroup::kMaxGroups> msGroups;
// Camera position divided by msScale, the same units in which sound positions are compared.
math::Vec2 msListenerPos(0.0f, 0.0f);
float msScale = 1.0f;
seams::Slot<GameSoundGroup::CameraQuery> gCamera({"GameSoundGroup::setCameraQuery", seams::kProgram,
                                                  seams::kStart, "the application core (app::init)"});

float distanceSquared(math::Vec2 a, math::Vec2 b) {
    const math::Vec2 d = a - b;
    return d.x * d.x + d.y * d.y;
}

} // namespace

void GameSoundGroup::setCameraQuery(CameraQuery query) {
    gCamera = query;
}

GameSoundGroup::GameSoundGroup(const char* name, int maxSounds, float maxDist, float delay, float minDist3D,
                               float minVolume3D)
    : mMaxSounds(maxSounds), mMaxDist(maxDist), mDelay(delay), mMinDist3D(minDist3D),
      mMinVolume3D(minVolume3D) {
    mName.assignTruncated(name ? name : "");
    if (mMaxSounds > kMaxSounds) {
        KIV_LOG_WARNING("Sound limit (%d) for group '%s' is greater then global limit (%d)!\n", mMaxSounds,
                        mName.c_str(), kMaxSounds);
        mMaxSounds = kMaxSounds;
    }
}

GameSoundGroup::~GameSoundGroup() {
    // setGroup(nullptr) calls back into removeSound and changes mSounds, so the loop needs a copy.
    // The sounds themselves live on without a group.
    SimpleArray<GameSound*, kMaxSounds> tmp = mSounds;
    for (GameSound* sound : tmp)
        if (KIV_ASSERT(sound->getGroup() == this)) sound->setGroup(nullptr);
    mSounds.clear();
}

GameSoundGroup* GameSoundGroup::create(const char* name, int maxSounds, float maxDist, float delay,
                                       float minDist3D, float minVolume3D) {
    // Names of 32 characters or more are refused here, so that the constructor does not have to
    // shorten them.
    if (!name || !*name || strlen(name) >= 32 || maxSounds < 1 || maxDist <= 0.0f || minVolume3D < 0.0f ||
        minVolume3D > 1.0f) {
        KIV_LOG_ERROR("Couldn't create Game Sound Group! Invalid params!\n");
        return nullptr;
    }
    // One search serves twice: it finds a group of the same name, or else the place where the new
    // one keeps the list sorted.
    const uint32_t at = sound::lowerBoundByName(msGroups, name);
    if (at < msGroups.size() && strcmp(msGroups[at]->getName(), name) == 0) {
        KIV_LOG_ERROR("Couldn't create Game Sound Group with name '%s' because it's already exists!\n", name);
        return nullptr;
    }
    if (!msGroups.canAdd()) {
        KIV_LOG_ERROR("Couldn't create Game Sound Group with name '%s'! Limit reached: '%d'!\n", name,
                      int(kMaxGroups));
        return nullptr;
    }
    auto* group = new GameSoundGroup(name, maxSounds, maxDist, delay, minDist3D, minVolume3D);
    msGroups.insert(group, msGroups.begin() + at);
    return group;
}

bool GameSoundGroup::loadAll(plist::Elem groups) {
    if (!groups.isValid() || groups.getType() != plist::tDict) return false;
    for (uint32_t i = 0; i < groups.getNumElems(); ++i) {
        const plist::Elem elem = groups.getElementAt(i);
        // A missing key or a value that is not a number gives the default. Values are read as
        // integers and scaled below: a delayMs of 250 becomes 0.25 s, and a min_volume_3d of 30
        // becomes 0.3.
        const auto read = [&](const char* key, int def) {
            const plist::Elem value = elem.getElement(key);
            const int type = value.getType();
            return type == plist::tInt || type == plist::tFloat ? value.getInt(def) : def;
        };
        const char* name = elem.getName();
        if (!create(name, read("max_sounds", 32), float(read("max_dist", 1000)),
                    float(read("delayMs", 0)) * 0.001f, float(read("min_dist_3d", 0)),
                    float(read("min_volume_3d", 30)) * 0.01f))
            KIV_LOG_ERROR("Couldn't load group info with name '%s' from plist!\n", name ? name : "");
    }
    // True even if some groups were refused; those are logged one by one.
    return true;
}

GameSoundGroup* GameSoundGroup::get(const char* name) {
    return name && *name ? sound::findByName(msGroups, name) : nullptr;
}

void GameSoundGroup::remove(const char* name) {
    GameSoundGroup* group = get(name);
    if (!group) return;
    msGroups.removeValue(group, true);
    delete group;
}

void GameSoundGroup::removeAll() {
    SimpleArray<GameSoundGroup*, kMaxGroups> copy = msGroups;
    // Emptied before the deletes, so a lookup made while a group is being destroyed finds no
    // dangling pointer.
    msGroups.clear();
    for (GameSoundGroup* group : copy)
        delete group;
}

void GameSoundGroup::setScale(float scale) {
    // The scale is used as a divisor, so zero and negative values are reported and the old one
    // stays.
    if (KIV_REPORT(scale > 0)) msScale = scale;
}

float GameSoundGroup::getScale() {
    return msScale;
}

const math::Vec2& GameSoundGroup::getListenerPos() {
    return msListenerPos;
}

uint32_t GameSoundGroup::getNumGroups() {
    return msGroups.size();
}

void GameSoundGroup::updateAll(float dt) {
    const math::Vec2 camera = gCamera ? gCamera() : math::Vec2(0.0f, 0.0f);
    const math::Vec2 listener = camera * (1.0f / msScale);
    // The limit is on the squared distance, about 0.32 units. The stored position changes only
    // when it is passed, so slow drift adds up: at 0.2 per frame the first step gives 0.04 and is
    // ignored, the second gives 0.16 and counts.
    const bool moved = distanceSquared(listener, msListenerPos) > 0.1f;
    if (moved) msListenerPos = listener;
    for (GameSoundGroup* group : msGroups) {
        if (moved)
            for (GameSound* sound : group->mSounds)
                sound->addFlag(GameSound::fVolumeDirty);
        group->update(dt);
    }
}

// Only answers and reserves nothing; the delay starts in addSound. A null position skips the range
// test.
bool GameSoundGroup::canPlay(const math::Vec2* position) const {
    if (mDelayTimer > 0.0f) return false;
    if (int(mSounds.size()) >= mMaxSounds) return false;
    if (!position) return true;
    // Dividing the range here matches multiplying the distance in getDistanceVolume: with mMaxDist
    // 1000 and a scale of 2, both place the edge at 500 units.
    const float range = mMaxDist / msScale;
    return distanceSquared(msListenerPos, *position) <= range * range;
}

// Full volume up to mMinDist3D, then a straight fall to mMinVolume3D at mMaxDist, and that floor
// beyond it instead of silence. With 200, 1000 and 0.3, a scaled distance of 600 is half-way and
// gives 0.3 + 0.7 x 0.5 = 0.65.
float GameSoundGroup::getDistanceVolume(math::Vec2 position) const {
    const float d = std::sqrt(distanceSquared(msListenerPos, position)) * msScale;
    if (d > mMaxDist) return mMinVolume3D;
    if (d < mMinDist3D) return 1.0f;
    // Guards the division when both distances are equal.
    if (mMaxDist > mMinDist3D)
        return mMinVolume3D + (1.0f - mMinVolume3D) * (1.0f - (d - mMinDist3D) / (mMaxDist - mMinDist3D));
    return 1.0f;
}

void GameSoundGroup::setVolume(float volume) {
    if (volume == mVolume) return;
    mVolume = volume;
    for (GameSound* sound : mSounds)
        sound->addFlag(GameSound::fVolumeDirty);
}

void GameSoundGroup::setPaused(bool paused) {
    if (paused == mPaused) return;
    mPaused = paused;
    // A copy, because the state change runs the kind's own code, which may alter the membership
    // during the loop.
    SimpleArray<GameSound*, kMaxSounds> tmp = mSounds;
    for (GameSound* sound : tmp)
        sound->setPaused(paused);
}

// Checks only the room in the array; the group's own mMaxSounds is tested in canPlay. Joining
// restarts the delay.
bool GameSoundGroup::addSound(GameSound* sound) {
    if (!sound) return false;
    if (!KIV_ASSERT(mSounds.find(sound) < 0)) return false;
    if (!mSounds.canAdd()) {
        KIV_LOG_ERROR("Game Sound Group '%s' is full (%d sounds); the sound plays without it\n",
                      mName.c_str(), kMaxSounds);
        return false;
    }
    mSounds.add(sound);
    mDelayTimer = mDelay;
    return true;
}

void GameSoundGroup::removeSound(GameSound* sound) {
    if (!sound) return;
    const int32_t index = mSounds.find(sound);
    if (KIV_ASSERT(index >= 0)) mSounds.remove(uint32_t(index), false);
}

void GameSoundGroup::update(float dt) {
    // May end a little below zero, which canPlay accepts. A delay of 0.25 s at 0.1 s per frame
    // blocks until the third update; the overshoot is not carried over, since addSound sets the
    // timer afresh.
    if (mDelayTimer > 0.0f) mDelayTimer -= dt;
}
