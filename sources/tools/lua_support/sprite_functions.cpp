// The global functions through which scripts make the things effects run on: game sprites over
// sprites and animated sprites, game sprite templates, plain and text sprites; and the game's
// layer numbers and effect queues. Script input is checked here before the engine sees it.
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/traceback_provider.h"
#include "native/core/vary.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/2d/sprite_tools.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/lua/binding.h"
#include "native/lua/script_gamesprite.h"
#include "native/lua/script_sprite.h"
#include "native/lua/traceback.h"
#include "native/network/analytics/game_analytics.h"
#include "native/tools/simple_string.h"
#include "sources/tools/game_tools/game_tools.h"

#include <cstdint>

namespace {

constexpr int kGameEffectsQueue = 12; // VARY_GAME_EFFECTS_QUEUE
constexpr int kParticlesQueue = 15;   // VARY_PARTICLES_QUEUE
constexpr int kGameLayerBase = 1000;
constexpr int kMaxGameLayer = 6000;

GameSprite* fromSprite(Sprite* sprite, unsigned flags, const char* function) {
    if (!sprite) {
        KIV_LOG_WARNING("%s: no sprite\n", function);
        return nullptr;
    }
    // A game sprite moves and may destroy its sprite: only the scripts' own are given to one.
    if (!luaKiv::isScriptSprite(sprite, function)) return nullptr;
    return GameSprite::createFromSprite(sprite, flags, nullptr, -1);
}

// clang-format off
GameSprite* fromAnimSprite(AnimSprite* s) { return fromSprite(s, gsfOwnsSprite | gsfUpdateAnim, "GameSprite_createFromAnimSprite"); }
GameSprite* fromAnimSpriteWaiting(AnimSprite* s) {
    return fromSprite(s, gsfOwnsSprite | gsfUpdateAnim | gsfWaitAnimEnd, "GameSprite_createFromAnimSpriteAndWaitFinish");
}
GameSprite* fromExternalAnimSprite(AnimSprite* s) { return fromSprite(s, 0, "GameSprite_createFromExternallyManagedAnimSprite"); }
GameSprite* fromExternalSprite(Sprite* s) { return fromSprite(s, 0, "GameSprite_createFromExternallyManagedSprite"); }
GameSprite* fromExternalUpdatableAnimSprite(AnimSprite* s, bool waitForFinish) {
    return fromSprite(s, gsfUpdateAnim | (waitForFinish ? gsfWaitAnimEnd : 0), "GameSprite_createFromExternallyManagedUpdatableAnimSprite");
}
// clang-format on

void adjustSpriteColor(Sprite* sprite, float hue, float saturation, float brightness) {
    if (!sprite) return;
    if (SSISpriteColorMatrix* matrix = SSISpriteColorMatrix::obtainForSprite(sprite))
        matrix->adjustColor(hue, saturation, brightness);
}

// The reasons the last createAnimFramesGroup made no storage or stopped early.
game_tools::AnimFramesError gAnimFramesGroupError;

// The frame group of the materials nameFormat names from first to last, missing ones ending it.
int createAnimFramesGroup(const char* nameFormat, int first, int last, bool pingPong) {
    gAnimFramesGroupError.clear();
    if (!nameFormat) return -1; // the converter has warned
    return game_tools::_loadAnimFrames(nameFormat, first, last, pingPong, true, &gAnimFramesGroupError);
}

const char* getCreateAnimFramesGroupError() {
    return gAnimFramesGroupError.c_str();
}

AnimSprite* createAnimSprite(int storageId, int layer, glm::vec2 position) {
    return luaKiv::makeScriptSprite("createAnimSprite", [&] {
        Sprite* sprite =
            tools::createAnimSprite(storageId, layer, math::Vec2{position.x, position.y}, 0, 0, true);
        KIV_REPORT_MSG(sprite, "sprite || ignoreAssert");
        return static_cast<AnimSprite*>(sprite);
    });
}

GameSpriteTemplate* createTemplate(const char* name, short layer, int queue) {
    if (!name) return nullptr; // the converter has warned
    return GameSpriteTemplate::create(name, int16_t(layer), gsfOwnsSprite, queue);
}
GameSpriteTemplate* createGameSpriteTemplate(const char* name, short layer) {
    return createTemplate(name, layer, -1);
}
GameSpriteTemplate* createParticleTemplate(const char* name, short layer) {
    return createTemplate(name, layer, kParticlesQueue);
}

uint64_t getGameSpriteAddress(GameSprite* gameSprite) {
    return uint64_t(reinterpret_cast<uintptr_t>(gameSprite));
}

// clang-format off
int getVaryGameEffectsQueue() { return kGameEffectsQueue; }
int maxGameLayer() { return kMaxGameLayer; }
// Not clamped; wide enough that no int overflows.
int64_t toGameLayer(int value) { return int64_t(value) + kGameLayerBase; }
void removeAllParticles() { vary::clearQueue(kParticlesQueue); }
// clang-format on

Sprite* createSprite(const char* materialName, int layer, glm::vec2 position) {
    if (!materialName) return nullptr; // the converter has warned
    bool made = false;                 // false: refused at the state's cap, nothing made
    Sprite* sp = luaKiv::makeScriptSprite("tools_createSprite", [&] {
        made = true;
        return tools::createSprite(materialName, layer, math::Vec2{position.x, position.y}, 0, 0, true);
    });
    if (!made) return nullptr;
    if (KIV_REPORT(sp)) return sp;
    luaKiv::TracebackText text;
    text.appendTruncated("createSprite failed: ");
    text.appendTruncated(materialName);
    luaKiv::TracebackText traceback;
    luaKiv::getTraceback(traceback);
    if (!traceback.empty()) {
        text.appendTruncated(" ");
        text.appendTruncated(traceback.c_str());
    }
    game_analytics::trackException("Lua Error", text.c_str(), true);
    return nullptr;
}

// The ninth argument is read and not used; alignment is fixed at 1.
Sprite* createTextSprite(const char* text, int maxWidth, int layer, glm::vec2 position, int spriteFlags,
                         const char* fontName, int fontSize, int color, int, int maxHeight, bool centred) {
    if (!text || !fontName) return nullptr; // the converter has warned
    // tools::createText says why it made nothing.
    return luaKiv::makeScriptSprite("tools_createTextSprite", [&] {
        return tools::createText(text, maxWidth, layer, math::Vec2{position.x, position.y},
                                 uint16_t(spriteFlags), fontName, fontSize, uint32_t(color), 1, maxHeight,
                                 centred);
    });
}

void destroySprite(Sprite* sprite) {
    if (luaKiv::scriptMayDestroy(sprite, "tools_destroySprite")) Sprite::remove(sprite);
}

} // namespace

// clang-format off
KIV_LUA_FUNCTION(GameSprite_createFromAnimSprite, &fromAnimSprite);
KIV_LUA_FUNCTION(GameSprite_createFromAnimSpriteAndWaitFinish, &fromAnimSpriteWaiting);
KIV_LUA_FUNCTION(GameSprite_createFromExternallyManagedAnimSprite, &fromExternalAnimSprite);
KIV_LUA_FUNCTION(GameSprite_createFromExternallyManagedSprite, &fromExternalSprite);
KIV_LUA_FUNCTION(GameSprite_createFromExternallyManagedUpdatableAnimSprite, &fromExternalUpdatableAnimSprite);
KIV_LUA_FUNCTION(adjustSpriteColor, &adjustSpriteColor);
KIV_LUA_FUNCTION(createAnimFramesGroup, &createAnimFramesGroup);
KIV_LUA_FUNCTION(getCreateAnimFramesGroupError, &getCreateAnimFramesGroupError);
KIV_LUA_FUNCTION(createAnimSprite, &createAnimSprite);
KIV_LUA_FUNCTION(createGameSpriteTemplate, &createGameSpriteTemplate);
KIV_LUA_FUNCTION(createGameSpriteTemplateForParticle, &createParticleTemplate);
KIV_LUA_FUNCTION(getGameSpriteAddress, &getGameSpriteAddress);
KIV_LUA_FUNCTION(getVaryGameEffectsQueue, &getVaryGameEffectsQueue);
KIV_LUA_FUNCTION(maxGameLayer, &maxGameLayer);
KIV_LUA_FUNCTION(toGameLayer, &toGameLayer);
KIV_LUA_FUNCTION(removeAllParticles, &removeAllParticles);
KIV_LUA_FUNCTION(tools_createSprite, &createSprite);
KIV_LUA_FUNCTION(tools_createTextSprite, &createTextSprite);
KIV_LUA_FUNCTION(tools_destroySprite, &destroySprite);
// clang-format on
