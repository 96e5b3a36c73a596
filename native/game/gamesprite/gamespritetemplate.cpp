/*
 * Holds the registry of recipes and builds game sprites from them. Lookups, creation and removal
 * by name share one binary search over a list of owning pointers, so the list must stay sorted and
 * free of duplicates. A recipe takes its pictures either as materials or as frame storage ids:
 * each kind is refused while the other has entries. It keeps a reference to each material and owns
 * its affectors as prototypes until its destructor gives both back. To make a particle, it checks
 * the queue, creates the picture sprite, wraps it in a game sprite and adds a clone of each
 * prototype.
 */
#include "native/game/gamesprite/gamespritetemplate.h"

#include "native/core/cap_notice.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/core/vary.h"
#include "native/game/effects/composite_affectors.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/material.h"
#include "native/math/math.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Owns its entries. An index from indexOf is a position here, so it goes stale when a create or
// remove shifts the entries behind it.
std::vector<GameSpriteTemplate*> gTemplates; // by name
CapNotice gFullNotice;                       // said once each time the list is full

// Gives the first entry whose name is not below the given one in strcmp order: the entry itself
// when the name is held, otherwise the place where it has to be inserted.
std::vector<GameSpriteTemplate*>::iterator lowerBound(const char* name) {
    return std::lower_bound(
        gTemplates.begin(), gTemplates.end(), name,
        [](GameSpriteTemplate* t, const char* n) { return std::strcmp(t->getName(), n) < 0; });
}

} // namespace

GameSpriteTemplate* GameSpriteTemplate::create(const char* name, int16_t layer, uint8_t gameSpriteFlags,
                                               int queue) {
    if (!name || !name[0] || std::strlen(name) > kMaxTemplateNameLength) {
        KIV_LOG_ERROR("Couldn't create Game Sprite Template! Invalid name!\n");
        return nullptr;
    }
    // The position is used again for the insert below, so nothing may change the list in between.
    auto at = lowerBound(name);
    // Tested before the limit, so a taken name is reported as taken even when the list is full.
    if (at != gTemplates.end() && std::strcmp((*at)->getName(), name) == 0) {
        KIV_LOG_ERROR("Couldn't create Game Sprite Template with name '%s' because it's already exists!\n",
                      name);
        return nullptr;
    }
    if (gTemplates.size() >= kMaxTemplates) {
        if (gFullNotice.tell())
            KIV_LOG_ERROR("Couldn't create Game Sprite Template '%s': %u templates are held at most\n", name,
                          kMaxTemplates);
        return nullptr;
    }
    // Reached only with a free place, which rearms the notice for the next time the list fills up.
    gFullNotice.room();
    auto* recipe = new GameSpriteTemplate(name, layer, gameSpriteFlags, queue);
    gTemplates.insert(at, recipe);
    return recipe;
}

GameSpriteTemplate* GameSpriteTemplate::get(const char* name) {
    const int index = indexOf(name);
    return index < 0 ? nullptr : gTemplates[size_t(index)];
}

int GameSpriteTemplate::indexOf(const char* name) {
    if (!name || !name[0]) return -1;
    auto at = lowerBound(name);
    return at != gTemplates.end() && std::strcmp((*at)->getName(), name) == 0 ? int(at - gTemplates.begin())
                                                                              : -1;
}

void GameSpriteTemplate::remove(GameSpriteTemplate* recipe) {
    if (recipe) removeByName(recipe->getName());
}

// The name may be the recipe's own buffer, as it is when remove or removeAll calls, so it must not
// be read after the delete.
void GameSpriteTemplate::removeByName(const char* name) {
    const int index = indexOf(name);
    if (index < 0) return;
    GameSpriteTemplate* recipe = gTemplates[size_t(index)];
    // Taken out of the list before the delete, so a lookup made while the destructor runs cannot
    // find a half-destroyed recipe.
    gTemplates.erase(gTemplates.begin() + index);
    gFullNotice.room();
    delete recipe;
}

void GameSpriteTemplate::removeAll() {
    // Ends because create lets in only non-empty, unique names: the front entry is found and
    // erased on each pass.
    while (!gTemplates.empty())
        removeByName(gTemplates.front()->getName());
}

int GameSpriteTemplate::getCount() {
    return int(gTemplates.size());
}

GameSpriteTemplate::GameSpriteTemplate(const char* name, int16_t layer, uint8_t gameSpriteFlags, int queue)
    : mName(name), mLayer(layer), mGameSpriteFlags(gameSpriteFlags), mQueue(queue) {
    luaKiv::attachObject(this);
}

GameSpriteTemplate::~GameSpriteTemplate() {
    luaKiv::detachObject(this);
    for (Material* material : mMaterials)
        material->release();
    mMaterials.clear();
    mAnimFrames.clear();
    // Only the prototypes are destroyed here; the clones were handed to the game sprites that
    // obtain made.
    for (GameSprite::Affector* affector : mAffectors)
        affector->destroy();
    mAffectors.clear();
}

bool GameSpriteTemplate::addMaterial(Material* material) {
    if (!material || !mMaterials.canAdd() || !mAnimFrames.empty()) {
        KIV_LOG_ERROR("Couldn't add material to template with name '%s'\n", getName());
        return false;
    }
    // The recipe takes a reference of its own, released in the destructor; the caller's stays with
    // the caller.
    material->retain();
    mMaterials.add(material);
    return true;
}

bool GameSpriteTemplate::addMaterials(Material** materials, unsigned count) {
    // Room is asked for all count entries, nulls included. With 10 materials held, an array of 3
    // is refused even if one of them is null.
    if (!materials || !mMaterials.canAdd(count) || !mAnimFrames.empty()) {
        KIV_LOG_ERROR("Couldn't add some materials to template with name '%s'\n", getName());
        return false;
    }
    for (unsigned i = 0; i < count; ++i)
        if (materials[i]) {
            materials[i]->retain();
            mMaterials.add(materials[i]);
        }
    return true;
}

bool GameSpriteTemplate::addAnimFrame(int storageId) {
    // Only negative ids are refused here. Whether the id names a filled storage is found out in
    // obtain, when AnimSprite::create looks it up.
    if (storageId < 0 || !mAnimFrames.canAdd() || !mMaterials.empty()) {
        KIV_LOG_ERROR("Couldn't add anim frame to template with name '%s'\n", getName());
        return false;
    }
    mAnimFrames.add(storageId);
    return true;
}

bool GameSpriteTemplate::addAnimFrames(const int* storageIds, unsigned count) {
    if (!storageIds || !mAnimFrames.canAdd(count) || !mMaterials.empty()) {
        KIV_LOG_ERROR("Couldn't add some anim frames to template with name '%s'\n", getName());
        return false;
    }
    // Negative ids are skipped without a log line, and the call still succeeds.
    for (unsigned i = 0; i < count; ++i)
        if (storageIds[i] >= 0) mAnimFrames.add(storageIds[i]);
    return true;
}

namespace {

// Whether a particle's copies of the held effects and the added ones stay within the effects of
// one composite tree: every particle the template makes copies all of them.
template <class Held>
bool effectsFit(const Held& held, GameSprite::Affector* const* added, unsigned count, const char* name) {
    // Counts whole trees, not array entries: held trees of 3 and 5 effects and an added one of 2
    // make 10.
    int total = 0;
    for (const GameSprite::Affector* affector : held)
        total += affectorTreeSize(affector);
    for (unsigned i = 0; i < count; ++i)
        total += affectorTreeSize(added[i]);
    if (total <= kMaxAffectorTreeSize) return true;
    KIV_LOG_ERROR(
        "Couldn't add affectors to template with name '%s': its particles copy %d effects at most\n", name,
        kMaxAffectorTreeSize);
    return false;
}

} // namespace

bool GameSpriteTemplate::addAffector(GameSprite::Affector* affector) {
    // A null skips the size check and is refused and logged by the next test.
    if (affector && !effectsFit(mAffectors, &affector, 1, getName())) return false;
    if (!affector || !mAffectors.canAdd()) {
        KIV_LOG_ERROR("Couldn't add affector to template with name '%s'\n", getName());
        return false;
    }
    // Adopted only after both checks, so a refused affector is left untouched with the caller.
    affector->adopt();
    mAffectors.add(affector);
    return true;
}

bool GameSpriteTemplate::addAffectors(GameSprite::Affector** affectors, unsigned count) {
    if (!affectors || !mAffectors.canAdd(count)) {
        KIV_LOG_ERROR("Couldn't add some affectors to template with name '%s'\n", getName());
        return false;
    }
    if (!effectsFit(mAffectors, affectors, count, getName())) return false;
    for (unsigned i = 0; i < count; ++i)
        if (affectors[i]) {
            affectors[i]->adopt();
            mAffectors.add(affectors[i]);
        }
    return true;
}

namespace {

// The entries must not be empty, or the range would be 0 to -1; obtain tests that first. A single
// entry draws no random number.
template <class Array> uint32_t pick(const Array& entries) {
    return entries.size() == 1 ? 0 : uint32_t(math::randomInt(0, int(entries.size()) - 1));
}

} // namespace

// Each failure before the affectors returns null, but a missing affector does not: the game sprite
// is then returned with fewer effects.
GameSprite* GameSpriteTemplate::obtain() {
    // A particle its queue cannot take is not made: emitters facing a full queue cost one check.
    if (!vary::hasRoom(mQueue < 0 ? GameSprite::getDefaultQueue() : mQueue)) return nullptr;
    Sprite* sprite = nullptr;
    if (!mAnimFrames.empty()) {
        AnimSprite* anim = AnimSprite::create(mAnimFrames[pick(mAnimFrames)], mLayer);
        // The initial -1 keeps the sprite's own default rate. A rate of 0 is passed on and makes
        // the animation stand still.
        if (anim && mFrameRate >= 0) anim->setFrameRate(float(mFrameRate));
        sprite = anim;
    } else if (!mMaterials.empty()) {
        sprite = Sprite::create(mMaterials[pick(mMaterials)], mLayer);
    } else {
        return nullptr;
    }
    if (!sprite) return nullptr;
    sprite->setFlags(mSpriteFlags);
    GameSprite* gameSprite = GameSprite::createFromSprite(sprite, mGameSpriteFlags, nullptr, mQueue);
    if (!gameSprite) return nullptr;
    for (GameSprite::Affector* affector : mAffectors) {
        // Copies a composite started can fill the sprite before the last prototypes.
        if (gameSprite->getNumAffectors() >= kMaxGameSpriteAffectors) {
            KIV_LOG_WARNING("Game Sprite Template '%s': the game sprite takes no more affectors\n",
                            mName.c_str());
            break;
        }
        // Each particle gets its own copy, so the prototype stays with the recipe for the next
        // one.
        if (GameSprite::Affector* copy = affector->clone())
            gameSprite->addAffector(copy);
        else
            KIV_LOG_WARNING("Game Sprite Template '%s': an affector could not be copied\n", mName.c_str());
    }
    return gameSprite;
}
