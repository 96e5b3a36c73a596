// The global functions through which scripts make sprite and sound effects, one per effect form,
// and the two that act on an effect a script holds. Arguments are checked by the effects
// themselves (targets, intervals, composites); a refused effect reaches the script as nil.
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/game/effects/composite_affectors.h"
#include "native/game/effects/emitter_affectors.h"
#include "native/game/effects/fade_affectors.h"
#include "native/game/effects/follow_affectors.h"
#include "native/game/effects/follow_shade_affector.h"
#include "native/game/effects/move_affectors.h"
#include "native/game/effects/trajectory_affectors.h"
#include "native/game/effects/transform_affectors.h"
#include "native/game/gamesound/affectors/sound_affectors.h"
#include "native/lua/binding.h"
#include "native/lua/script_effects.h"
#include "native/lua/script_gamesprite.h"
#include "native/lua/script_sound.h"
#include "native/lua/script_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

using Affector = GameSprite::Affector;
using glm::vec2;

// Map objects and positions are bound by the map, above this layer: their arguments are read by
// the class the userdata names, with the converters' warnings.
template <class T> T* readMapArgument(lua_State* L, int index, const char* className, const char* metatable) {
    // Nil is a legitimate way to pass no object and gives null without a warning. Any other
    // mismatch also gives null but is logged, so the effect's create function sees the same value
    // in both cases. An index beyond the arguments is "none" to Lua, not nil, and therefore takes
    // the warning path below.
    if (lua_isnil(L, index)) return nullptr;
    if (lua_type(L, index) != LUA_TUSERDATA) {
        luaKiv::warnNotUserdata(L, index, true);
        return nullptr;
    }
    const luaKiv::LuaPtrContainer* container = luaKiv::toContainer(L, index);
    // The class is compared by the text of its name, and the match is exact: an object registered
    // under another name is refused, even if its C++ class derives from T. The metatable name
    // serves only the warning.
    if (!container || strcmp(container->type->name, className) != 0) {
        luaKiv::warnWrongClass(L, index, metatable);
        return nullptr;
    }
    // The cast has no check of its own and rests on the name comparison above, so T must be the
    // very class that is registered under className.
    return static_cast<T*>(container->get());
}

// A type of its own, so that the converter specialised below applies only where a registration
// names ObjectArg and the one for plain GameLuaObject pointers stays as it is. The implicit
// conversion lets the creators be written with ordinary pointers. PositionArg does the same for
// GamePosition.
struct ObjectArg {
    GameLuaObject* object = nullptr;
    operator GameLuaObject*() const { return object; }
};
struct PositionArg {
    GamePosition* position = nullptr;
    operator GamePosition*() const { return position; }
};

} // namespace

template <> struct luaKiv::FromLua<ObjectArg> {
    static ObjectArg get(lua_State* L, int index) {
        return {readMapArgument<GameLuaObject>(L, index, "GameLuaObject", "luaL_GameLuaObject")};
    }
};
template <> struct luaKiv::FromLua<PositionArg> {
    static PositionArg get(lua_State* L, int index) {
        return {readMapArgument<GamePosition>(L, index, "GamePosition", "luaL_GamePosition")};
    }
};
// These kinds and the class names given to readMapArgument above are the same texts and must
// change together.
template <> struct luaKiv::LuaKind<ObjectArg> { static constexpr const char* kKind = "o:GameLuaObject"; };
template <> struct luaKiv::LuaKind<PositionArg> { static constexpr const char* kKind = "o:GamePosition"; };

namespace {

// Infinity fails this test as well as NaN, so a script cannot pass math.huge to mean an endless
// effect; it needs a large finite number.
bool isTime(float seconds) {
    return std::isfinite(seconds);
}

// Whether the effect's start, end or delay is a number: an end that is not would run the effect,
// its sprite and an emitter's particles for ever.
bool hasUsableTimes(const Affector* affector) {
    // The finished effect is examined instead of the script's arguments, because the creators take
    // their times in different forms. For example, a range from 0 to infinity is refused, while 0
    // to 100000 passes. Only finiteness is tested here, not whether the end follows the start. An
    // effect of neither class has no time this function can read and passes.
    if (const auto* ranged = dynamic_cast<const TimeRangeAffector*>(affector))
        return isTime(ranged->getTimeRange().getStart()) && isTime(ranged->getTimeRange().getEnd());
    if (const auto* delayed = dynamic_cast<const SetValueAffector*>(affector))
        return isTime(delayed->getTimeLeft());
    return true;
}

// The effect as the script gets it: made once the scripts have room for it (make is called only
// then), reachable from scripts and kept until the state closes. An effect whose times are no
// numbers is refused.
template <class Make> Affector* forScript(Make&& make) {
    // Capturing by reference is sound only because the effect is returned by this same call, while
    // the creator's arguments are still alive. A make that was stored and run later would read
    // dead variables.
    return luaKiv::makeScriptSpriteEffect([&]() -> Affector* {
        Affector* affector = make();
        // A null from make is an effect that was already refused; it goes on as nil without a
        // second message from here.
        if (affector && !hasUsableTimes(affector)) {
            KIV_LOG_WARNING("Affector: refused an effect whose time is not a number\n");
            // Nothing else holds the effect yet, so it has to be ended here before null is
            // returned, or it would be lost. Sprite effects end through destroy, sound effects
            // through release.
            affector->destroy();
            return nullptr;
        }
        return affector;
    });
}

using O = ObjectArg;
using P = PositionArg;
using Tmpl = GameSpriteTemplate*;

// clang-format off
Affector* advancedRocket(float s, float e, float angle, GameLuaObject* from, vec2 fromOffset, GameLuaObject* to, vec2 toOffset) {
    // In this and the following creators the parameters stand in the order in which scripts pass
    // them, since the binding fills them by position. Reordering them changes the script
    // interface; the order in which they go on to the effect may differ, as alphaSine shows.
    return forScript([&] { return AdvancedRocketTrajectoryAffector::create(s, e, angle, from, fromOffset, to, toOffset); });
}
Affector* alpha(float s, float e, float from, float to) { return forScript([&] { return new AlphaAffector(s, e, from, to); }); }
// The script passes alpha B before alpha A.
Affector* alphaSine(float s, float e, float alphaB, float alphaA, float frequency) {
    // A script call with (0, 2, 1, 0.2, 3) therefore constructs the effect with (0, 2, 0.2, 1, 3):
    // the third and fourth values change places and the rest keep theirs.
    return forScript([&] { return new AlphaAffectorSineStyle(s, e, alphaA, alphaB, frequency); });
}
Affector* blink(float s, float e, float on, float off, float interval) { return forScript([&] { return new BlinkAffector(s, e, on, off, interval); }); }
Affector* brightness(float s, float e, float from, float to) { return forScript([&] { return new BrightnessAffector(s, e, from, to); }); }
Affector* emitter(float s, float e, GameSpriteTemplate* recipe, float interval, float randomInterval, short layerOffset) {
    return forScript([&] { return EmitterAffector::create(s, e, recipe, interval, randomInterval, layerOffset); });
}
Affector* floatY(float s, float e, float period, float offset, float amplitude) { return forScript([&] { return new FloatAffector(s, e, period, offset, amplitude); }); }
Affector* floatVec(float s, float e, float period, float offsetX, float amplitudeX, float offsetY, float amplitudeY) {
    return forScript([&] { return new FloatVecAffector(s, e, period, offsetX, amplitudeX, offsetY, amplitudeY); });
}
Affector* followLayer(float s, float e, GameLuaObject* target, int layerOffset) { return forScript([&] { return FollowLayerAffector::create(s, e, target, layerOffset); }); }
// The -1 takes the place of the layer offset that followPositionAndLayer passes to the same create
// function. A script giving -1 to that other function thus makes exactly this call.
Affector* followPosition(float s, float e, GameLuaObject* target, vec2 offset) { return forScript([&] { return FollowPositionAffector::create(s, e, target, offset, -1); }); }
Affector* followPositionAndLayer(float s, float e, GameLuaObject* target, vec2 offset, int layerOffset) {
    return forScript([&] { return FollowPositionAffector::create(s, e, target, offset, layerOffset); });
}
Affector* followShade(float s, float e, AnimSprite* target, vec2 speed, GameLuaObject* owner, vec2 offset) {
    return forScript([&] { return FollowShadeAffector::create(s, e, target, speed, owner, offset); });
}
// This creator and followSpriteRotate make the same effect and differ only in the last flag, which
// is true for the rotating form.
Affector* followSprite(float s, float e, Sprite* target, vec2 offset) { return forScript([&] { return FollowSpriteAffector::create(s, e, target, offset, false); }); }
Affector* followSpriteRotate(float s, float e, Sprite* target, vec2 offset) { return forScript([&] { return FollowSpriteAffector::create(s, e, target, offset, true); }); }
// The same effect class as in followLayer, with a sprite as its target. No map object is involved,
// so the plain registration is enough.
Affector* followSpriteLayer(float s, float e, Sprite* target, int layerOffset) { return forScript([&] { return FollowLayerAffector::create(s, e, target, layerOffset); }); }
Affector* followedRectEmitter(float s, float e, GameSpriteTemplate* recipe, float interval, float randomInterval, vec2 offset, vec2 size,
                              int layerOffset, GameLuaObject* followed, float followStart, float followEnd) {
    // The follow window is separate from the effect's own range. forScript looks only at the times
    // the finished effect reports, so judging followStart and followEnd is up to
    // createFollowingObject.
    return forScript([&] { return RectEmitterAffector::createFollowingObject(s, e, recipe, interval, randomInterval, offset, size, layerOffset, followed,
                                                      followStart, followEnd); });
}
Affector* followedSpriteEmitter(float s, float e, GameSpriteTemplate* recipe, float interval, float randomInterval, int layerOffset,
                                float followStart, float followEnd) {
    return forScript([&] { return RectEmitterAffector::createFollowingSprite(s, e, recipe, interval, randomInterval, layerOffset, followStart, followEnd); });
}
Affector* grenade(float s, float e, float height, GameLuaObject* from, vec2 fromOffset, GameLuaObject* to, vec2 toOffset) {
    return forScript([&] { return GrenadeTrajectoryAffector::create(s, e, height, from, fromOffset, to, toOffset); });
}
Affector* loopAnother(float time, float interval, float randomInterval, Affector* affector) {
    // The inner effect is one the script already holds. While a composite holds it,
    // destroyAffector refuses it, so the script has to end the composite instead. The same goes
    // for both effects given to sequence.
    return forScript([&] { return LoopAnotherAffector::create(time, interval, randomInterval, affector); });
}
Affector* moveBetween(float s, float e, GamePosition* from, vec2 fromOffset, GamePosition* to, vec2 toOffset) {
    // The endpoints are GamePosition, not GameLuaObject, hence the P in the registration. The last
    // flag is the only difference from moveBetweenAccel, which passes true.
    return forScript([&] { return MoveFromObjectToObjectAffector::create(s, e, from, fromOffset, to, toOffset, false); });
}
Affector* moveBetweenAccel(float s, float e, GamePosition* from, vec2 fromOffset, GamePosition* to, vec2 toOffset) {
    return forScript([&] { return MoveFromObjectToObjectAffector::create(s, e, from, fromOffset, to, toOffset, true); });
}
Affector* multiRocket(float s, float e, float height, GameLuaObject* from, vec2 fromOffset, GameLuaObject* to, vec2 toOffset) {
    return forScript([&] { return MultiRocketTrajectoryAffector::create(s, e, height, from, fromOffset, to, toOffset); });
}
Affector* position(float s, float e, vec2 from, vec2 to) { return forScript([&] { return new PositionAffector(s, e, from, to); }); }
Affector* randomPosition(float delay, vec2 position, vec2 range) { return forScript([&] { return new RandomPositionAffector(delay, position, range); }); }
Affector* randomPositionOffset(float delay, vec2 offset, vec2 range) { return forScript([&] { return new RandomPositionOffsetAffector(delay, offset, range); }); }
Affector* randomProportionScale(float s, float e, float minimum, float maximum, float factor) {
    // The scalars travel in x and y is fixed at 1, with the final flag set to true. A minimum of
    // 0.5, a maximum of 2 and a factor of 3 become (0.5, 1), (2, 1) and (3, 1). randomScale uses
    // the same class with both components from the script and the flag false.
    return forScript([&] { return new RandomScaleAffector(s, e, vec2(minimum, 1.0f), vec2(maximum, 1.0f), vec2(factor, 1.0f), true); });
}
Affector* randomRotate(float s, float e, float baseTurn, float randomTurn) { return forScript([&] { return new RandomRotateAffector(s, e, baseTurn, randomTurn); }); }
Affector* randomScale(float s, float e, vec2 minimum, vec2 maximum, vec2 factor) {
    return forScript([&] { return new RandomScaleAffector(s, e, minimum, maximum, factor, false); });
}
Affector* randomVelocity(float s, float e, vec2 velocity, vec2 randomVelocity, vec2 acceleration, vec2 randomAcceleration,
                         float accelerationStart, float accelerationEnd) {
    // Shares its class with velocity; the argument list picks the constructor. Here each vector is
    // followed by its random part and there is no offset mode, so adding or dropping an argument
    // may select the other constructor or none.
    return forScript([&] { return new VelocityAffector(s, e, velocity, randomVelocity, acceleration, randomAcceleration, accelerationStart, accelerationEnd); });
}
Affector* rectEmitter(float s, float e, GameSpriteTemplate* recipe, float interval, float randomInterval, vec2 offset, vec2 size,
                      int layer, short layerSpread, float angle, float angleSpread) {
    return forScript([&] { return RectEmitterAffector::create(s, e, recipe, interval, randomInterval, offset, size, layer, layerSpread, angle, angleSpread); });
}
Affector* rotate(float s, float e, float from, float to) { return forScript([&] { return new RotateAffector(s, e, from, to); }); }
Affector* rotateOnTrajectory(float s, float e, float angleOffset, vec2 previous) { return forScript([&] { return new RotateOnTrajectoryAffector(s, e, angleOffset, previous); }); }
Affector* scale(float s, float e, vec2 from, vec2 to) { return forScript([&] { return new ScaleAffector(s, e, from, to); }); }
Affector* scalePulse(float s, float e, vec2 a, vec2 b, float period) { return forScript([&] { return new ScalePulseAffector(s, e, a, b, period); }); }
Affector* sequence(float firstDelay, Affector* first, float secondDelay, Affector* second) {
    return forScript([&] { return SequenceAffector::create(firstDelay, first, secondDelay, second); });
}
Affector* setColor(float delay, unsigned color) { return forScript([&] { return new SetColorAffector(delay, color); }); }
Affector* setFrame(float delay, int frame) { return forScript([&] { return new SetFrameAffector(delay, frame); }); }
Affector* setHue(float delay, float hue) { return forScript([&] { return new SetHueAffector(delay, hue); }); }
Affector* setVisible(float delay, bool visible) { return forScript([&] { return new SetVisibleAffector(delay, visible); }); }
Affector* stretchObjectAndSprite(float s, float e, GameLuaObject* a, vec2 offsetA, Sprite* b, vec2 offsetB) {
    // The same effect class as in stretchSprites, with a map object at the first end instead of a
    // sprite, which is why this one needs a registration with O.
    return forScript([&] { return StretchSpriteBetweenSpritesAffector::create(s, e, a, offsetA, b, offsetB); });
}
Affector* stretchWithOverlap(float s, float e, GameLuaObject* a, vec2 offsetA, vec2 overlapA, GameLuaObject* b, vec2 offsetB, vec2 overlapB) {
    return forScript([&] { return StretchSpriteBetweenPointsWithOverlapAffector::create(s, e, a, offsetA, overlapA, b, offsetB, overlapB); });
}
Affector* stretchSprites(float s, float e, Sprite* a, vec2 offsetA, Sprite* b, vec2 offsetB) {
    return forScript([&] { return StretchSpriteBetweenSpritesAffector::create(s, e, a, offsetA, b, offsetB); });
}
Affector* updateLayer(float s, float e, int layerOffset) { return forScript([&] { return new UpdateLayerAffector(s, e, layerOffset); }); }
Affector* velocity(float s, float e, vec2 velocity, vec2 acceleration, float accelerationStart, float accelerationEnd, bool offsetMode) {
    return forScript([&] { return new VelocityAffector(s, e, velocity, acceleration, accelerationStart, accelerationEnd, offsetMode); });
}
// clang-format on

// Sound effects come from the heap, made once the scripts have room; the script holds the new
// effect's reference.
template <class Make> GameSound::Affector* scriptSoundAffector(Make&& make) {
    // The counterpart of forScript for sounds. Here make has to yield a SoundRampAffector, so the
    // range can be read directly, without the casts of hasUsableTimes. A sound effect of another
    // kind would need a time check of its own.
    return luaKiv::makeScriptSoundEffect([&]() -> GameSound::Affector* {
        SoundRampAffector* affector = make();
        if (affector &&
            !(isTime(affector->getTimeRange().getStart()) && isTime(affector->getTimeRange().getEnd()))) {
            KIV_LOG_WARNING("Affector: refused a sound effect whose time is not a number\n");
            // The refused effect still carries the reference meant for the script. As the script
            // will get nil, that reference has to be dropped here.
            affector->release();
            return nullptr;
        }
        return affector;
    });
}
// With std::nothrow a failed allocation gives null, which scriptSoundAffector passes on like any
// refused effect, instead of an exception leaving through the script call. volume does the same.
GameSound::Affector* speed(float s, float e, float from, float to) {
    return scriptSoundAffector(
        [&]() -> SoundRampAffector* { return new (std::nothrow) SpeedAffector(s, e, from, to); });
}
GameSound::Affector* volume(float s, float e, float from, float to) {
    return scriptSoundAffector(
        [&]() -> SoundRampAffector* { return new (std::nothrow) VolumeAffector(s, e, from, to); });
}

// An effect that a game sprite, a template or a composite holds is theirs to end.
void destroyAffector(Affector* affector) {
    // Nil is accepted silently, so a script may pass on the nil of a refused effect without
    // testing it first. setTimeToFinishAffector reports a null instead.
    if (!affector) return;
    // The holder keeps its pointer to an adopted effect, so destroying it here would leave that
    // pointer aimed at an ended effect. The call is logged and changes nothing.
    if (affector->isAdopted()) {
        KIV_LOG_WARNING("destroyAffector: the affector belongs to a game sprite, template or composite\n");
        return;
    }
    affector->destroy();
}

// Moves the end of a time-range effect to the given seconds after its current time (or after its
// start, when that lies ahead); the time and the start stay.
bool setTimeToFinishAffector(Affector* affector, float seconds) {
    if (!KIV_REPORT(affector)) return false;
    // Only effects with a time range have an end to move; any other effect is reported and left
    // unchanged.
    auto* ranged = dynamic_cast<TimeRangeAffector*>(affector);
    if (!KIV_REPORT_MSG(ranged, "!\"Invalid affector type\"")) return false;
    // The finiteness test made at creation is not repeated later, so the new value is tested here.
    // Otherwise an infinite or NaN end could enter an effect that had passed with a proper one.
    if (!std::isfinite(seconds)) {
        KIV_LOG_WARNING("setTimeToFinishAffector: %f seconds is no time\n", double(seconds));
        return false;
    }
    // This is a copy: the effect keeps its old range until setTimeRange writes the new one back.
    TimeRange range = ranged->getTimeRange();
    const float time = range.getTime();
    // With a start of 2, a time of 5 and 1.5 seconds the end becomes 6.5. If the time is still 0,
    // the start counts instead and the end becomes 3.5, so the effect gets its full 1.5 seconds
    // once it begins. Zero seconds put the end at the current time, or at the start if that lies
    // ahead.
    range.set(range.getStart(), std::max(time, range.getStart()) + seconds);
    // The time was read before set and is put back after it, so the effect goes on from where it
    // was, whatever set does to the time.
    range.setTime(time);
    ranged->setTimeRange(range);
    return true;
}

} // namespace

// clang-format off
KIV_LUA_FUNCTION_AS_IN_BATTLE(createAdvancedRocketTrajectoryAffector, &advancedRocket, Affector*(float, float, float, O, vec2, O, vec2), outside);
KIV_LUA_FUNCTION(createAlphaAffector, &alpha);
KIV_LUA_FUNCTION(createAlphaAffectorSineStyle, &alphaSine);
KIV_LUA_FUNCTION(createBlinkAffector, &blink);
KIV_LUA_FUNCTION(createBrightnessAffector, &brightness);
KIV_LUA_FUNCTION(createEmitterAffector, &emitter);
KIV_LUA_FUNCTION(createFloatAffector, &floatY);
KIV_LUA_FUNCTION(createFloatVecAffector, &floatVec);
// The AS forms spell out the signature the script side uses, with O where the function takes a
// GameLuaObject pointer, so that those arguments pass through readMapArgument. The list is written
// by hand and must follow the function's parameters in number and order. The registrations with an
// O also use the in-battle form, marked outside.
KIV_LUA_FUNCTION_AS_IN_BATTLE(createFollowLayerAffector, &followLayer, Affector*(float, float, O, int), outside);
KIV_LUA_FUNCTION_AS_IN_BATTLE(createFollowPositionAffector, &followPosition, Affector*(float, float, O, vec2), outside);
KIV_LUA_FUNCTION_AS_IN_BATTLE(createFollowPositionAndLayerAffector, &followPositionAndLayer, Affector*(float, float, O, vec2, int), outside);
KIV_LUA_FUNCTION_AS_IN_BATTLE(createFollowShadeAffector, &followShade, Affector*(float, float, AnimSprite*, vec2, O, vec2), outside);
KIV_LUA_FUNCTION(createFollowSpriteAffector, &followSprite);
KIV_LUA_FUNCTION(createFollowSpriteAffectorWithRotate, &followSpriteRotate);
KIV_LUA_FUNCTION(createFollowSpriteLayerAffector, &followSpriteLayer);
KIV_LUA_FUNCTION_AS_IN_BATTLE(createFollowedRectEmitterAffector, &followedRectEmitter, Affector*(float, float, Tmpl, float, float, vec2, vec2, int, O, float, float), outside);
KIV_LUA_FUNCTION(createFollowedSpriteEmitterAffector, &followedSpriteEmitter);
KIV_LUA_FUNCTION_AS_IN_BATTLE(createGrenadeTrajectoryAffector, &grenade, Affector*(float, float, float, O, vec2, O, vec2), outside);
KIV_LUA_FUNCTION(createLoopAnotherAffector, &loopAnother);
// The two forms with P need the spelled-out signature for the same reason, but they are registered
// without the in-battle form.
KIV_LUA_FUNCTION_AS(createMoveFromObjectToObjectAffector, &moveBetween, Affector*(float, float, P, vec2, P, vec2));
KIV_LUA_FUNCTION_AS(createMoveFromObjectToObjectWithAccelAffector, &moveBetweenAccel, Affector*(float, float, P, vec2, P, vec2));
KIV_LUA_FUNCTION_AS_IN_BATTLE(createMultiRocketTrajectoryAffector, &multiRocket, Affector*(float, float, float, O, vec2, O, vec2), outside);
KIV_LUA_FUNCTION(createPositionAffector, &position);
KIV_LUA_FUNCTION(createRandomPositionAffector, &randomPosition);
KIV_LUA_FUNCTION(createRandomPositionOffsetAffector, &randomPositionOffset);
KIV_LUA_FUNCTION(createRandomProportionScaleAffector, &randomProportionScale);
KIV_LUA_FUNCTION(createRandomRotateAffector, &randomRotate);
KIV_LUA_FUNCTION(createRandomScaleAffector, &randomScale);
KIV_LUA_FUNCTION(createRandomVelocityAffector, &randomVelocity);
KIV_LUA_FUNCTION(createRectEmitterAffector, &rectEmitter);
KIV_LUA_FUNCTION(createRotateAffector, &rotate);
KIV_LUA_FUNCTION(createRotateOnTrajectoryAffector, &rotateOnTrajectory);
KIV_LUA_FUNCTION(createScaleAffector, &scale);
KIV_LUA_FUNCTION(createScalePulseAffector, &scalePulse);
KIV_LUA_FUNCTION(createSequenceAffector, &sequence);
KIV_LUA_FUNCTION(createSetColorAffector, &setColor);
KIV_LUA_FUNCTION(createSetFrameAffector, &setFrame);
KIV_LUA_FUNCTION(createSetHueAffector, &setHue);
KIV_LUA_FUNCTION(createSetVisibleAffector, &setVisible);
// This creator and createVolumeAffector return a GameSound::Affector, a different type from the
// GameSprite::Affector that destroyAffector and setTimeToFinishAffector are declared for. Those
// two functions serve the sprite effects.
KIV_LUA_FUNCTION(createSpeedAffector, &speed);
KIV_LUA_FUNCTION_AS_IN_BATTLE(createStretchSpriteBetweenObjectAndSpritesAffector, &stretchObjectAndSprite, Affector*(float, float, O, vec2, Sprite*, vec2), outside);
KIV_LUA_FUNCTION_AS_IN_BATTLE(createStretchSpriteBetweenPointsWithOverlapAffector, &stretchWithOverlap, Affector*(float, float, O, vec2, vec2, O, vec2, vec2), outside);
KIV_LUA_FUNCTION(createStretchSpriteBetweenSpritesAffector, &stretchSprites);
KIV_LUA_FUNCTION(createUpdateLayerAffector, &updateLayer);
KIV_LUA_FUNCTION(createVelocityAffector, &velocity);
KIV_LUA_FUNCTION(createVolumeAffector, &volume);
KIV_LUA_FUNCTION(destroyAffector, &destroyAffector);
KIV_LUA_FUNCTION(setTimeToFinishAffector, &setTimeToFinishAffector);
// clang-format on
