/*
 * Ties a sprite to an update queue, runs its effects on each update and finishes when none are
 * left. Ending and freeing are separate steps: end cuts the object off from scripts, listener,
 * effects and sprite, while destroy also takes it out of the queue and puts off the delete.
 * Objects that have not ended are linked in a list, so that a listener going away can be cleared
 * from them.
 */
#include "native/game/gamesprite/gamesprite.h"

#include "native/core/call_gate.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/game/gamesprite/gamespritetemplate.h"
#include "native/graphics/2d/animsprite.h"

int GameSprite::msDefaultQueue = 0;
GameSprite* GameSprite::msFirstLive = nullptr;

GameSprite::Affector::~Affector() {
    // Takes an effect that nobody adopted out of the loose count, which would otherwise stay too
    // high.
    setLoose(false);
    if (mAttached) luaKiv::detachObject(this);
}

luaKiv::ObjectHandle GameSprite::Affector::attachToScripts() {
    mAttached = true;
    return luaKiv::attachObject(this);
}

GameSprite::Listener::~Listener() {
    forgetListener(this);
}

void GameSprite::forgetListener(const Listener* listener) {
    for (GameSprite* g = msFirstLive; g; g = g->mNextLive)
        if (g->mListener == listener) g->mListener = nullptr;
}

void GameSprite::init(int defaultQueue) {
    // createFromSprite reads a negative queue as the default, so the default itself must not be
    // negative. On failure the templates are not set up either.
    if (!KIV_ASSERT(defaultQueue >= 0)) return;
    msDefaultQueue = defaultQueue;
    GameSpriteTemplate::init();
}

void GameSprite::shutdown() {
    GameSpriteTemplate::shutdown();
}

GameSprite* GameSprite::createFromSprite(Sprite* sprite, unsigned flags, Listener* listener, int queue) {
    if (!sprite) return nullptr;
    if (sprite->isOwned()) {
        KIV_LOG_WARNING("GameSprite: the sprite already belongs to another game sprite or the engine\n");
        return nullptr;
    }
    if ((flags & gsfUpdateAnim) && !dynamic_cast<AnimSprite*>(sprite)) {
        KIV_ASSERT_MSG(false, "!\"Invalid sprite type!\"");
        if (flags & gsfOwnsSprite) sprite->destroy();
        return nullptr;
    }
    auto* gameSprite = new GameSprite(sprite, listener);
    gameSprite->setFlags(uint8_t(flags));
    // Ownership is set before the queue is asked, so if the queue is full, destroy ends the sprite
    // the usual way: destroyed, hidden or left alone as the flags say.
    sprite->setOwner(gameSprite);
    if (!vary::add(gameSprite, queue < 0 ? msDefaultQueue : queue)) {
        gameSprite->destroy();
        return nullptr;
    }
    return gameSprite;
}

GameSprite* GameSprite::createFromTemplate(const char* templateName, glm::vec2 position, Listener* listener) {
    GameSpriteTemplate* recipe = GameSpriteTemplate::get(templateName);
    GameSprite* gameSprite = recipe ? recipe->obtain() : nullptr;
    if (!gameSprite) return nullptr;
    gameSprite->setPosition(position);
    // A null listener leaves the one that the obtained game sprite already has.
    if (listener) gameSprite->setListener(listener);
    return gameSprite;
}

GameSprite::GameSprite(Sprite* sprite, Listener* listener)
    : mSprite(sprite), mPosition(sprite->getCenterPosition()), mListener(listener) {
    luaKiv::attachObject(this);
    mNextLive = msFirstLive;
    if (msFirstLive) msFirstLive->mPrevLive = this;
    msFirstLive = this;
}

GameSprite::~GameSprite() {
    // A free that skipped destroy (a delete through Vary): under a call that is a missed end.
    if (!mFreeing) {
        luaKiv::reportFreeUnderCall("game sprite");
        end();
    }
    luaKiv::detachObject(this); // the end's mark goes with the object
}

void GameSprite::destroy() {
    if (mFreeing) return; // runPass destroys again what its update's listener destroyed
    // Set before end, because destroying the effects may lead back here, and the destructor reads
    // it to tell that the end was not missed.
    mFreeing = true;
    end();
    vary::remove(this);
    luaKiv::deleteLater(this);
}

void GameSprite::end() {
    // Runs once: after remove has ended the object, the later destroy passes through here without
    // effect. The flag is cleared first so that a nested call returns too.
    if (!mGameSpriteIsValid) return;
    mGameSpriteIsValid = false;
    luaKiv::endObject(this);
    if (mPrevLive)
        mPrevLive->mNextLive = mNextLive;
    else
        msFirstLive = mNextLive;
    if (mNextLive) mNextLive->mPrevLive = mPrevLive;
    mPrevLive = mNextLive = nullptr;
    mListener = nullptr;
    // The effects go while mSprite is still set, in case one touches the sprite on its way out.
    clearAffectors();
    endSprite();
}

void GameSprite::endSprite() {
    if (!mSprite) return;
    if (mSprite->getOwner() == this) mSprite->setOwner(nullptr);
    // A sprite whose scripts are gone has no one else to end it.
    if (hasFlag(gsfOwnsSprite) || mSprite->isLeftToOwner())
        mSprite->destroy();
    else if (hasFlag(gsfHideSprite))
        mSprite->setVisible(false);
    mSprite = nullptr;
}

void GameSprite::remove(GameSprite* gameSprite) {
    if (!gameSprite || !KIV_ASSERT_MSG(gameSprite->mGameSpriteIsValid, "mGameSpriteIsValid")) return;
    gameSprite->end(); // gone for scripts; the queue's next run destroys it
}

bool GameSprite::addAffector(Affector* affector) {
    // A script can fill a sprite: a full list is reported, not fatal.
    const bool ok = KIV_ASSERT(affector) & KIV_REPORT(mAffectors.canAdd()) & KIV_ASSERT(mSprite);
    // The checks are joined with & instead of &&, so each one that fails is reported. The effect
    // is destroyed on refusal, so the caller must not use it afterwards.
    if (!ok) {
        if (affector) affector->destroy();
        return false;
    }
    // Adopted before its first update, so nobody else can hand it on while that runs.
    affector->adopt();
    // An effect that finishes at once counts as success: the result is true, but the pointer is
    // already dead.
    if (!affector->update(this, 0.0f)) {
        affector->destroy();
        return true;
    }
    // A composite's first update may have started copies on this sprite and filled it.
    if (!mAffectors.canAdd()) {
        KIV_LOG_WARNING("GameSprite: the game sprite takes no more affectors\n");
        affector->destroy();
        return false;
    }
    mAffectors.add(affector);
    return true;
}

void GameSprite::clearAffectors() {
    while (!mAffectors.empty()) {
        Affector* last = mAffectors.back();
        // Taken off the list before destroy, so the list does not hold a dying effect if destroy
        // leads back to it.
        mAffectors.remove(mAffectors.size() - 1, false);
        last->destroy();
    }
}

bool GameSprite::update(float dt) {
    if (!mGameSpriteIsValid) return false;
    if (hasFlag(gsfPaused)) return true;
    if (hasFlag(gsfUpdateAnim) && mSprite) {
        auto* anim = dynamic_cast<AnimSprite*>(mSprite);
        if (KIV_ASSERT_MSG(anim, "dynamic_cast<AnimSprite*>(mSprite) != nullptr")) anim->update(dt);
    }
    mElapsedTime += dt;
    // The size is read anew on each pass, so an effect appended during an update runs in the same
    // one. After a removal the index stays, because another effect may have moved into that slot.
    for (uint32_t i = 0; i < mAffectors.size();) {
        Affector* affector = mAffectors[i];
        if (affector->update(this, dt)) {
            ++i;
            continue;
        }
        mAffectors.remove(i, false);
        affector->destroy();
    }
    // Without effects and without gsfWaitAnimEnd, the first unpaused update is also the last.
    if (!mAffectors.empty()) return true;
    if (hasFlag(gsfWaitAnimEnd) && mSprite) {
        auto* anim = dynamic_cast<AnimSprite*>(mSprite);
        // A sprite that is not animated has nothing to wait for, so it finishes at once despite
        // the flag.
        if (anim && !anim->isFinished()) return true;
    }
    // The listener may destroy this object, so no member is touched after the call.
    if (mListener) mListener->onGameSpriteFinish(this);
    return false;
}

const glm::vec2& GameSprite::getPosition() const {
    KIV_ASSERT(mGameSpriteIsValid);
    return mPosition;
}

void GameSprite::setPosition(const glm::vec2& position) {
    // Moves by the difference, which keeps an offset that something else gave the sprite: with the
    // position at (10,10) and the centre at (12,10), setting (20,10) puts the centre at (22,10).
    if (mSprite) mSprite->setCenterPosition(mSprite->getCenterPosition() + position - mPosition);
    mPosition = position;
}

Sprite* GameSprite::getSprite() const {
    KIV_ASSERT(mGameSpriteIsValid);
    return mSprite;
}

float GameSprite::getElapsedTime() const {
    KIV_ASSERT(mGameSpriteIsValid);
    return mElapsedTime;
}

bool GameSprite::isPaused() const {
    KIV_ASSERT(mGameSpriteIsValid);
    return hasFlag(gsfPaused);
}

void GameSprite::pause() {
    if (KIV_ASSERT(mGameSpriteIsValid)) addFlag(gsfPaused);
}

void GameSprite::play() {
    if (KIV_ASSERT(mGameSpriteIsValid)) removeFlag(gsfPaused);
}

void GameSprite::setListener(Listener* listener) {
    if (KIV_ASSERT(mGameSpriteIsValid)) mListener = listener;
}
