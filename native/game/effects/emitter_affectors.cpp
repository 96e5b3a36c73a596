/*
 * Turns elapsed time into particles: each update adds dt to an accumulator and takes one drawn
 * interval off it per particle, drawing a new interval each time. What is left over carries into
 * the next update, so the rate does not depend on the frame length until the per-update cap cuts a
 * backlog. Both emitters wait until their time range starts, still emit on the update in which it
 * finishes, and then return false. Templates and followed objects are held through targets and
 * looked up again on each update, because they can go away while the emitter runs.
 */
#include "native/game/effects/emitter_affectors.h"

#include "native/core/log.h"
#include "native/game/effects/follow_affectors.h"
#include "native/game/gamesprite/gamespritetemplate.h"
#include "native/graphics/2d/sprite.h"
#include "native/math/math.h"
#include "native/math/random.h"

namespace {

// Checks the arguments scripts pass: a template and a positive interval. Clamps the random
// interval to 0 or more.
bool validEmitter(const char* kind, const GameSpriteTemplate* recipe, float interval, float& randomInterval) {
    // The random interval is a reference, so the corrected value is the one the create functions
    // pass on to the constructors.
    if (!recipe) {
        KIV_LOG_WARNING("%s: no game sprite template\n", kind);
        return false;
    }
    // Written as a negation so that NaN is refused too. An interval of 0 would take nothing off
    // the accumulator, and every update would run up to the emission cap.
    if (!(interval > 0.0f)) {
        KIV_LOG_WARNING("%s: the interval must be positive, not %f\n", kind, double(interval));
        return false;
    }
    // NaN also becomes 0 here.
    if (!(randomInterval >= 0.0f)) randomInterval = 0.0f;
    return true;
}

} // namespace

EmitterAffector* EmitterAffector::create(float timeStart, float timeEnd, GameSpriteTemplate* recipe,
                                         float interval, float randomInterval, int16_t layerOffset) {
    if (!validEmitter("EmitterAffector", recipe, interval, randomInterval)) return nullptr;
    return new EmitterAffector(timeStart, timeEnd, recipe, interval, randomInterval, layerOffset);
}

// The interval and last point set here are placeholders; the first update inside the range
// replaces both.
EmitterAffector::EmitterAffector(float timeStart, float timeEnd, GameSpriteTemplate* recipe, float interval,
                                 float randomInterval, int16_t layerOffset)
    : TimeRangeAffector(timeStart, timeEnd), mTemplate(recipe), mInterval(interval),
      mRandomInterval(randomInterval), mCurrentInterval(interval), mLayerOffset(layerOffset) {}

void EmitterAffector::drawInterval() {
    mCurrentInterval = mInterval + effects::randomIn(0.0f, mRandomInterval);
}

bool EmitterAffector::update(GameSprite* sprite, float dt) {
    Sprite* s = sprite->getSprite();
    // Without a sprite the centre falls back to the last emission point, so particles due now
    // appear there.
    const glm::vec2 centre = s ? s->getCenterPosition() : mLastPoint;
    mTimeRange.update(dt);
    // A finished range goes on past this line, so time that falls in the last update, or a range
    // shorter than one frame, still emits.
    if (!mTimeRange.isActive() && !mTimeRange.isFinished()) return true;
    GameSpriteTemplate* recipe = mTemplate.get();
    if (!recipe) return false;
    // Starts the path at the sprite's present centre, not at the origin or wherever the sprite was
    // before the range began. Particles due in this same update therefore all appear at the
    // centre.
    if (mFirstUpdate) {
        mLastPoint = centre;
        drawInterval();
        mFirstUpdate = false;
    }
    mAccumulated += dt;
    // The accumulator is at least the current interval inside the loop, so the ratio below is
    // above 0 and at most 1 and the point does not pass the centre. Moving from x 0 to 30 with
    // interval 0.1 and 0.15 accumulated gives 30 x 0.1 / 0.15 = 20, and 0.05 is kept for the next
    // update.
    for (int emitted = 0; mAccumulated >= mCurrentInterval; ++emitted) {
        // Drops the backlog and moves the last point along with it; otherwise the next update
        // would spread its particles over a stretch whose time has been thrown away.
        if (emitted == effects::kMaxEmissionsPerUpdate) {
            mAccumulated = 0.0f;
            mLastPoint = centre;
            break;
        }
        // Due particles spread along the way from the last emission point toward the centre.
        const glm::vec2 point = mLastPoint + (centre - mLastPoint) * (mCurrentInterval / mAccumulated);
        // When the template yields no particle, the interval below is used up all the same, so the
        // loop still advances.
        if (GameSprite* particle = recipe->obtain()) {
            if (Sprite* p = particle->getSprite()) {
                p->setCenterPosition(point);
                // The layer follows the height of the particle's own point, which can differ from
                // the emitter's.
                p->setLayer(effects::layerAtHeight(point.y, mLayerOffset));
            }
        }
        mAccumulated -= mCurrentInterval;
        drawInterval();
        // The last point moves only when no further particle is due, so all the particles of one
        // update are measured from the same start.
        if (mCurrentInterval > mAccumulated) mLastPoint = point;
    }
    return !mTimeRange.isFinished();
}

RectEmitterAffector* RectEmitterAffector::create(float timeStart, float timeEnd, GameSpriteTemplate* recipe,
                                                 float interval, float randomInterval, glm::vec2 offset,
                                                 glm::vec2 size, int32_t layer, int16_t layerSpread,
                                                 float angle, float angleSpread) {
    if (!validEmitter("RectEmitterAffector", recipe, interval, randomInterval)) return nullptr;
    if (layerSpread < 0) {
        KIV_LOG_WARNING("RectEmitterAffector: a layer spread of %d counts as 0\n", int(layerSpread));
        layerSpread = 0;
    }
    return new RectEmitterAffector(timeStart, timeEnd, recipe, interval, randomInterval, offset, size, layer,
                                   layerSpread, angle, angleSpread);
}

// The first interval is drawn here, so the random interval must already be clamped to 0 or more. A
// clone copies the members, and so starts with the interval drawn for its source.
RectEmitterAffector::RectEmitterAffector(float timeStart, float timeEnd, GameSpriteTemplate* recipe,
                                         float interval, float randomInterval, glm::vec2 offset,
                                         glm::vec2 size, int32_t layer, int16_t layerSpread, float angle,
                                         float angleSpread)
    : TimeRangeAffector(timeStart, timeEnd), mTemplate(recipe), mInterval(interval),
      mRandomInterval(randomInterval),
      mCurrentInterval(math::randomFloat(interval, interval + randomInterval)), mOffset(offset), mSize(size),
      mLayer(layer), mLayerSpread(layerSpread), mAngle(angle), mAngleSpread(angleSpread) {}

RectEmitterAffector* RectEmitterAffector::createFollowingObject(float timeStart, float timeEnd,
                                                                GameSpriteTemplate* recipe, float interval,
                                                                float randomInterval, glm::vec2 offset,
                                                                glm::vec2 size, int32_t layerOffset,
                                                                GameLuaObject* followed, float followStart,
                                                                float followEnd) {
    if (!followed) {
        KIV_LOG_WARNING("RectEmitterAffector: no map object to follow\n");
        return nullptr;
    }
    // Without the map's calls, emit could not turn the followed object into a position.
    if (!effects::getMapObjectCalls()) {
        KIV_LOG_WARNING("RectEmitterAffector: the map is not running\n");
        return nullptr;
    }
    if (!validEmitter("RectEmitterAffector", recipe, interval, randomInterval)) return nullptr;
    // The layer offset travels in the layer member, which follow reads as an offset. Spread and
    // angles are 0 because emit returns before using them in the follow forms.
    auto* emitter = new RectEmitterAffector(timeStart, timeEnd, recipe, interval, randomInterval, offset,
                                            size, layerOffset, 0, 0.0f, 0.0f);
    if (!emitter) return nullptr;
    // Setting this target is what makes emit and follow use the object instead of the emitter's
    // sprite.
    emitter->mFollowed = effects::Target<GameLuaObject>(followed);
    emitter->mFollowStart = followStart;
    emitter->mFollowEnd = followEnd;
    emitter->mFollow = true;
    return emitter;
}

RectEmitterAffector* RectEmitterAffector::createFollowingSprite(float timeStart, float timeEnd,
                                                                GameSpriteTemplate* recipe, float interval,
                                                                float randomInterval, int32_t layerOffset,
                                                                float followStart, float followEnd) {
    if (!validEmitter("RectEmitterAffector", recipe, interval, randomInterval)) return nullptr;
    // With a zero offset and size, each particle appears at the sprite's centre and follows it
    // without displacement. The followed target stays unset, which selects the sprite branch in
    // emit and follow.
    auto* emitter = new RectEmitterAffector(timeStart, timeEnd, recipe, interval, randomInterval,
                                            glm::vec2(0.0f), glm::vec2(0.0f), layerOffset, 0, 0.0f, 0.0f);
    if (!emitter) return nullptr;
    emitter->mFollowStart = followStart;
    emitter->mFollowEnd = followEnd;
    emitter->mFollow = true;
    return emitter;
}

void RectEmitterAffector::follow(GameSprite* particle, GameSprite* sprite, glm::vec2 relative) {
    // An effect that cannot be made (no memory) or kept (the template filled the particle's list)
    // is left out; the particle stays where it appeared.
    const auto attach = [particle](GameSprite::Affector* affector) {
        // The lambda owns the new effect until it is added, so one that finds the particle's list
        // full is destroyed rather than leaked.
        if (!affector) return;
        if (particle->getNumAffectors() < kMaxGameSpriteAffectors)
            particle->addAffector(affector);
        else
            affector->destroy();
    };
    if (mFollowed.isSet()) {
        attach(FollowPositionAffector::create(mFollowStart, mFollowEnd, mFollowed.get(), relative, mLayer));
    } else {
        // Position and layer are two separate effects here, so a particle with one free place
        // takes the position effect and goes without the layer one.
        attach(FollowSpriteAffector::create(mFollowStart, mFollowEnd, sprite->getSprite(), relative, false));
        attach(FollowLayerAffector::create(mFollowStart, mFollowEnd, sprite->getSprite(), mLayer));
    }
}

void RectEmitterAffector::emit(GameSprite* sprite, GameSpriteTemplate* recipe) {
    GameSprite* particle = recipe->obtain();
    Sprite* p = particle ? particle->getSprite() : nullptr;
    Sprite* s = sprite->getSprite();
    if (!p || !s) return;
    glm::vec2 origin = s->getCenterPosition();
    if (mFollowed.isSet()) {
        const effects::MapObjectCalls* map = effects::getMapObjectCalls();
        const GameLuaObject* followed = mFollowed.get();
        // The calls are fetched for each particle instead of being kept from creation, so a map
        // that has since stopped ends the emission here.
        if (!map || !followed) return;
        origin = map->cellToPos(map->getObjectCenter(followed));
    }
    // Drawn in its own statement because the order in which constructor arguments are evaluated is
    // unspecified; this way y always takes its random number before x.
    const float y = math::randomFloat(-mSize.y / 2, mSize.y / 2);
    const glm::vec2 r(math::randomFloat(-mSize.x / 2, mSize.x / 2), y);
    // With the origin at (100, 50), offset (10, 0) and size (40, 20), points fall within x 90 to
    // 130 and y 40 to 60.
    const glm::vec2 point = origin + mOffset + r;
    p->setCenterPosition(point);
    // The follow effects receive the displacement from the origin, offset included, so the
    // particle keeps its place in the rectangle as the target moves. They also take charge of the
    // layer, hence the early return.
    if (mFollow) {
        follow(particle, sprite, point - origin);
        return;
    }
    float angle = mAngle;
    // A spread of 0 skips the draw and leaves the random sequence untouched.
    if (mAngleSpread != 0.0f) angle += math::random01() * mAngleSpread;
    p->setLayer(math::randomInt(mLayer, math::addLayers(mLayer, mLayerSpread)));
    p->setAngle(angle);
}

bool RectEmitterAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (!mTimeRange.isActive() && !mTimeRange.isFinished()) return true;
    GameSpriteTemplate* recipe = mTemplate.get();
    // A target that was set but no longer resolves means the followed object is gone, which ends
    // the emitter; one that was never set does not.
    if (!recipe || (mFollowed.isSet() && !mFollowed.get())) return false;
    mAccumulated += dt;
    for (int emitted = 0; mAccumulated >= mCurrentInterval; ++emitted) {
        if (emitted == effects::kMaxEmissionsPerUpdate) {
            mAccumulated = 0.0f;
            break;
        }
        emit(sprite, recipe); // a particle that cannot be made still uses up its interval
        // The interval just used must come off before the next is drawn. With 0.25 accumulated and
        // a fixed interval of 0.1, two particles are made and about 0.05 remains.
        mAccumulated -= mCurrentInterval;
        mCurrentInterval = math::randomFloat(mInterval, mInterval + mRandomInterval);
    }
    return !mTimeRange.isFinished();
}
