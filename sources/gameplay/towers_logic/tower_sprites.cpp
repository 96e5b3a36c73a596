// The tower's sprites: frame storages per direction loaded from formatted names, the tower and
// shadow sprites kept on the building's centre, and the script's plate that follows them.
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/2d/sprite_tools.h"
#include "native/graphics/material.h"
#include "native/graphics/textureloader.h"
#include "native/tools/indexed_name.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/towers_logic/tower_logic_base.h"
#include "sources/gameplay/update_logic/battle_model.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace towers_logic {
namespace {

// The length of the format up to the end of its first integer field; 0 when it has none (or a
// field the name formatter refuses, which it then reports).
size_t firstFieldEnd(const char* format) {
    // Used to cut a two-field format after its first field. For "gun_%d_%02d" the '%' is at index
    // 4 and the 'd' at 5, so the result is 6 and the rest is "_%02d".
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        // "%%" stands for a plain percent sign. Both characters are passed over, otherwise the
        // second would be taken for the start of a field.
        if (p[1] == '%') {
            ++p;
            continue;
        }
        const char* q = p + 1;
        if (*q == '0') ++q;
        // One leading zero and up to two width digits are accepted. "%123d" stops at the 3, which
        // is no 'd' or 'i', and gives 0.
        for (int digits = 0; digits < 2 && *q >= '0' && *q <= '9'; ++digits)
            ++q;
        return *q == 'd' || *q == 'i' ? size_t(q + 1 - format) : 0;
    }
    return 0;
}

// One frame storage of the materials named by the format with 0, 1, ... up to last (a negative
// last: as many as there are), up to the first missing one; -1 when none.
int loadTowerFrames(const char* nameFormat, int last) {
    std::string name;
    // Formatting number 0 first tests the format once, so the loop below need not check each
    // result. The format is itself the output of formatSpriteName, so the script has to write the
    // frame field with "%%" for it to survive until here.
    if (tools::formatIndexedName(nameFormat, 0, &name) < 0) return -1;
    // The limit is inclusive: last = 11 asks for the 12 frames 0 to 11. Without a limit the search
    // ends at 1023 at the latest.
    const int to =
        last < 0 ? TowerLogicBase::kMaxAnimFrames - 1 : std::min(last, TowerLogicBase::kMaxAnimFrames - 1);
    std::vector<Material*> frames;
    for (int n = 0; n <= to; ++n) {
        tools::formatIndexedName(nameFormat, n, &name);
        Material* material = Material::get(name.c_str());
        // Stopping at a gap keeps the frame index equal to the material's number: with 0, 1 and 3
        // present, the storage gets two frames.
        if (!material) break;
        frames.push_back(material);
    }
    if (frames.empty()) {
        KIV_LOG_ERROR("TowerLogicBase: no frames named '%s'\n", nameFormat);
        return -1;
    }
    return AnimSprite::addFramesStorage(frames.data(), int(frames.size()));
}

} // namespace

// The level and the direction are filled in by two passes, one number each. "gun_%d_%d" with level
// 2 and direction 3 is split at 6 into "gun_2" and "_3".
bool TowerLogicBase::formatSpriteName(const char* format, int level, int direction, std::string* name) {
    name->clear();
    if (!format) return false;
    const size_t end = direction < 0 ? 0 : firstFieldEnd(format);
    // Reached without a direction or without a leading integer field: the whole format then takes
    // the level only.
    if (end == 0) return tools::formatIndexedName(format, level, name) >= 0;
    std::string first, rest;
    // The first part must hold exactly one field, while the tail may have none, in which case
    // every direction gets the same name. The output is assigned only after both parts succeed, so
    // it stays empty on failure.
    if (tools::formatIndexedName(std::string(format, end).c_str(), level, &first) != 1 ||
        tools::formatIndexedName(format + end, direction, &rest) < 0)
        return false;
    *name = first + rest;
    return true;
}

void TowerLogicBase::setSpriteNames(const char* towerFormat, const char* shadowFormat) {
    // One missing name refuses both, so the tower and shadow formats change together or not at
    // all.
    if (!towerFormat || !shadowFormat) {
        KIV_LOG_ERROR("TowerLogicBase::setSpriteNames: a name is missing\n");
        return;
    }
    mSpriteName.assignTruncated(towerFormat);
    mShadowSpriteName.assignTruncated(shadowFormat);
}

void TowerLogicBase::configureAnimation(const char* towerFormat, const char* shadowFormat, math::Vec2 offset,
                                        float fps, int frames, float shadowAlpha) {
    // The values are checked one by one: a refused one keeps its old setting and the others still
    // take effect. Existing sprites keep their frames and rate until createSprites runs again.
    setSpriteNames(towerFormat, shadowFormat);
    if (std::isfinite(offset.x) && std::isfinite(offset.y))
        mSpriteOffset = offset;
    else
        KIV_LOG_ERROR("TowerLogicBase::configureAnimation: refused offset %f, %f\n", double(offset.x),
                      double(offset.y));
    if (std::isfinite(fps) && fps >= 0.0f)
        mAnimationFps = fps;
    else
        KIV_LOG_ERROR("TowerLogicBase::configureAnimation: refused frame rate %f\n", double(fps));
    // Despite its name this is the number of the last frame, not a count: 0 loads one frame, and a
    // negative value loads as many as there are.
    mFramesCount = frames;
    // The test comes before the clamp because std::clamp would let a NaN through.
    if (std::isfinite(shadowAlpha))
        mShadowAlpha = std::clamp(shadowAlpha, 0.0f, 1.0f);
    else
        KIV_LOG_ERROR("TowerLogicBase::configureAnimation: refused shadow alpha %f\n", double(shadowAlpha));
}

int TowerLogicBase::getVisualLevel() {
    return std::max(battle::scripts().callMethodInt(getLuaObject(), "getVisualLevel"), 1);
}

int TowerLogicBase::getFrameStorageId(int direction) const {
    return direction >= 0 && direction < kDirections ? mSpriteFrameStorageIds[direction] : -1;
}

Sprite* TowerLogicBase::makeShadowSprite(int direction) {
    std::string name;
    // Directions count from 0 in the code and from 1 in the names: 0 becomes 1 and 7 becomes 8,
    // while -1 stays -1 and leaves the direction out.
    if (!formatSpriteName(mShadowSpriteName.c_str(), getVisualLevel(), direction < 0 ? -1 : direction + 1,
                          &name))
        KIV_LOG_ERROR("TowerLogicBase: '%s' is no shadow name format\n", mShadowSpriteName.c_str());
    mShadowSpriteNameBuffer.assignTruncated(name.c_str());
    const math::Vec2 point =
        getGamePosition() ? getGamePosition()->getCenterPositionInPoints() : math::Vec2(0.0f, 0.0f);
    Sprite* shadow = tools::createSprite(mShadowSpriteNameBuffer.c_str(), kShadowLayer, point, 0, 0, true);
    if (shadow) shadow->setOwner(this);
    return shadow;
}

void TowerLogicBase::createSprites() {
    bool loaded = false;
    // Storages can be loaded with no sprite made from them. They are then released without
    // touching the plate, while existing sprites go through destroySprites, which removes the
    // script's plate too.
    for (int id : mSpriteFrameStorageIds)
        loaded = loaded || id >= 0;
    if (mSprite || mShadowSprite)
        destroySprites();
    else if (loaded)
        releaseSprites();
    const int directions = mCanRotate ? kDirections : 1;
    // Noted before any storage is added, so that releaseSprites can later tell whether the ids are
    // still this tower's.
    mFrameStoragesGeneration = AnimSprite::getStoragesGeneration();
    std::string name;
    for (int i = 0; i < directions; ++i) {
        if (!formatSpriteName(mSpriteName.c_str(), getVisualLevel(), mCanRotate ? i + 1 : -1, &name))
            KIV_LOG_ERROR("TowerLogicBase: '%s' is no sprite name format\n", mSpriteName.c_str());
        // After the loop the buffer holds the last name tried, which for a rotating tower is that
        // of direction 8, not of the one shown.
        mSpriteNameBuffer.assignTruncated(name.c_str());
        mSpriteFrameStorageIds[i] = loadTowerFrames(mSpriteNameBuffer.c_str(), mFramesCount);
        // Storage 0 is a storage like any other.
        if (mCanRotate)
            KIV_REPORT_MSG(mSpriteFrameStorageIds[i] >= 0, "mSpriteFrameStorageIds[i]>0");
        else
            KIV_REPORT_MSG(mSpriteFrameStorageIds[i] >= 0, "mSpriteFrameStorageIds[0]>0");
    }
    // getDirection is used as an array index without a check, so it has to stay within 0 to
    // kDirections - 1.
    const int direction = mCanRotate ? getDirection() : 0;
    const math::Vec2 point =
        getGamePosition() ? getGamePosition()->getCenterPositionInPoints() : math::Vec2(0.0f, 0.0f);
    if (mSpriteFrameStorageIds[direction] >= 0)
        mSprite = static_cast<AnimSprite*>(
            tools::createAnimSprite(mSpriteFrameStorageIds[direction], kSpriteLayer, point, 0, 0, false));
    if (mSprite) {
        mSprite->setOwner(this);
        mSprite->setFrameRate(mAnimationFps);
        mSprite->setFrame(0);
        if (TextureLoader::use05xTextures()) mSprite->addFlag(sfNearestFilteringNoShake);
    }
    mShadowSprite = makeShadowSprite(mCanRotate ? getDirection() : -1);
    if (mShadowSprite) mShadowSprite->setAlpha(mShadowAlpha);
    // Both sprites were created on the bare centre. This adds mSpriteOffset and replaces
    // kSpriteLayer by the position's Z.
    updateSpritePosition(getGamePosition() ? getGamePosition()->getZ() : 0);
    // Set before the script runs, so that an updatePlatePosition reached from inside these calls
    // is not dropped. The plate is created first because the second call moves it.
    mPlateCreated = true;
    battle::call(getLuaObject(), "createPlateIfEmpty");
    battle::call(getLuaObject(), "updatePlatePosition");
}

void TowerLogicBase::releaseSprites() {
    // The sprites go before the frame storages they show. Null sprites and ids of -1 are skipped,
    // so a repeated call does nothing.
    for (Sprite* sprite : {static_cast<Sprite*>(mSprite), mShadowSprite}) {
        if (!sprite) continue;
        sprite->setOwner(nullptr);
        sprite->destroy();
    }
    mSprite = nullptr;
    mShadowSprite = nullptr;
    // After a full release of the storages the ids may name storages made since: only forgotten.
    const bool own = mFrameStoragesGeneration == AnimSprite::getStoragesGeneration();
    for (int& id : mSpriteFrameStorageIds) {
        if (id >= 0 && own) AnimSprite::removeFramesStorage(id);
        id = -1;
    }
}

void TowerLogicBase::destroySprites() {
    releaseSprites();
    // Cleared before the script call, so updatePlatePosition no longer reaches the script while
    // the plate is being taken down.
    mPlateCreated = false;
    battle::call(getLuaObject(), "destroyPlate");
}

void TowerLogicBase::updateSpritePosition(int z) {
    if (!mSprite) return;
    const math::Vec2 point =
        (getGamePosition() ? getGamePosition()->getCenterPositionInPoints() : math::Vec2(0.0f, 0.0f)) +
        mSpriteOffset;
    mSprite->setCenterPosition(point);
    if (mShadowSprite) mShadowSprite->setCenterPosition(point);
    mSprite->setLayer(z);
}

void TowerLogicBase::updatePlatePosition() {
    if (mShadowSprite)
        mShadowSprite->setCenterPosition(
            (getGamePosition() ? getGamePosition()->getCenterPositionInPoints() : math::Vec2(0.0f, 0.0f)) +
            mSpriteOffset);
    if (mPlateCreated) battle::call(getLuaObject(), "updatePlatePosition");
}

void TowerLogicBase::setVisible(bool visible) {
    if (mSprite) mSprite->setVisible(visible);
    if (mShadowSprite) mShadowSprite->setVisible(visible);
}

void TowerLogicBase::switchDirectionFrames(int* direction) {
    if (!mSprite) return;
    const int now = getDirection();
    // The caller keeps the last direction shown, so the frames are changed only on a turn and not
    // at each update. A tower that cannot rotate has only slot 0 loaded, so this is for rotating
    // ones.
    if (now == *direction) return;
    *direction = now;
    mSprite->changeFrames(mSpriteFrameStorageIds[now], false);
}

void TowerLogicBase::showFrame(int frame) {
    if (mSprite) mSprite->setFrame(frame);
}

void TowerLogicBase::showLastFrame() {
    // Frames count from 0: of 12 frames the last is 11.
    if (mSprite) mSprite->setFrame(int(mSprite->getNumFrames()) - 1);
}

void TowerLogicBase::advanceSprite(float dt) {
    if (mSprite) mSprite->update(dt);
}

void TowerLogicBase::setSpriteAlphas(float towerAlpha, float shadowAlpha) {
    if (mSprite) mSprite->setAlpha(towerAlpha);
    if (mShadowSprite) mShadowSprite->setAlpha(shadowAlpha);
}

} // namespace towers_logic
