/*
 * Gives scripts control of game sprites, their affectors and templates, and the screen shaker,
 * through thin wrappers that the registrars at the end bind during static initialisation. A call
 * on a game sprite typically passes a validity check before it reaches the engine, and a refusal
 * is logged and answered with a neutral value. Affectors move from script to engine ownership when
 * they are added, so the add wrappers test for an existing owner first and end an effect that is
 * turned down. Listener classes live in a small shared table that other units fill, and
 * setListener looks up the userdata's metatable name there to find the routine that attaches it.
 */
#include "native/lua/script_gamesprite.h"

#include "native/lua/script_effects.h"

#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/game/shaker/shaker.h"
#include "native/graphics/2d/animsprite.h"
#include "native/lua/call_clock.h"
#include "native/lua/script_material.h"
#include "native/lua/script_sprite.h"

#include <cmath>
#include <cstring>

namespace luaKiv {
namespace {

// The name is kept as a pointer, not copied, so the string passed at registration must live as
// long as the row; a literal or other static string does.
struct ListenerClass {
    const char* metatable;
    GameSpriteListenerAttach attach;
};
using ListenerClasses = SimpleArray<ListenerClass, 8>;
// Filled by static initialisers of other units: made on first use.
ListenerClasses& listenerClasses() {
    static seams::Slot<ListenerClasses> classes({"luaKiv::registerGameSpriteListenerClass", seams::kProgram,
                                                 seams::kStart,
                                                 "the map's script classes (map objects, map_lua.cpp)"},
                                                [](const ListenerClasses& made) { return made.size() > 0; });
    return classes.value();
}
// The row stands from the start even where no unit registers a class.
const bool kListenerClassesMade = (listenerClasses(), true);

// Compares the text of the names, not their addresses, so equal names from different units match.
// The row is returned for writing, which lets a repeated registration change its routine in place.
ListenerClass* findListenerClass(const char* metatable) {
    for (ListenerClass& c : listenerClasses())
        if (strcmp(c.metatable, metatable) == 0) return &c;
    return nullptr;
}

// Makes the live object of the userdata at the index the sprite's listener when its metatable is
// a registered listener class's; false otherwise.
bool attachListener(lua_State* L, int index, GameSprite* sprite) {
    const LuaPtrContainer* container = toContainer(L, index);
    if (!container) return false;
    // The routine receives a bare void*, so the metatable name is the only proof of the object's
    // type and has to match before the object is fetched. A userdata whose object is gone gives
    // null and is refused without calling the routine.
    const ListenerClass* c = findListenerClass(container->type->metatableName);
    void* object = c ? container->get() : nullptr;
    return object && c->attach(object, sprite);
}

} // namespace

bool registerGameSpriteListenerClass(const char* metatable, GameSpriteListenerAttach attach) {
    // Rows are later compared with strcmp and called without further tests, so neither part may be
    // null.
    if (!metatable || !attach) return false;
    // Known names are handled before the capacity test: with all 8 rows taken, a repeated name
    // still gets its new routine, while a ninth name returns false.
    if (ListenerClass* known = findListenerClass(metatable)) {
        known->attach = attach;
        return true;
    }
    if (!listenerClasses().canAdd()) return false;
    listenerClasses().add({metatable, attach});
    return true;
}

bool isGameSpriteListenerClass(const char* metatable) {
    return metatable && findListenerClass(metatable);
}

void _clearGameSpriteListenerClasses() {
    listenerClasses().clear();
}

} // namespace luaKiv

namespace {

// A reference alone does not prove the game sprite is still in use, so wrappers ask this before
// touching its state. It takes the bare method name and adds the class prefix to the log line
// itself.
bool usable(GameSprite& g, const char* method) {
    if (g.isValid()) return true;
    KIV_LOG_WARNING("GameSprite:%s: the game sprite was removed\n", method);
    return false;
}

// An affector that scripts may hand over: given, and not owned by anyone yet.
bool adoptable(GameSprite::Affector* affector, const char* method) {
    // Unlike usable, this takes the full name for the log, since game sprites and templates share
    // it.
    if (!affector) {
        KIV_LOG_WARNING("%s: no affector\n", method);
        return false;
    }
    if (affector->isAdopted()) {
        KIV_LOG_WARNING("%s: the affector already belongs to a game sprite or template\n", method);
        return false;
    }
    return true;
}

// clang-format off
Sprite* getSprite(GameSprite& g) { return usable(g, "getSprite") ? g.getSprite() : nullptr; }
// A removed game sprite answers (0, 0) here, and 0 for the elapsed time below; the logged warning
// is what tells these apart from real zeros.
glm::vec2 getPosition(GameSprite& g) { return usable(g, "getPosition") ? g.getPosition() : glm::vec2(0.0f); }
void setPosition(GameSprite& g, glm::vec2 p) { if (usable(g, "setPosition")) g.setPosition(p); }
float getElapsedTime(GameSprite& g) { return usable(g, "getElapsedTime") ? g.getElapsedTime() : 0.0f; }
void clearAffectors(GameSprite& g) { g.clearAffectors(); }
void pauseSprite(GameSprite& g) { if (usable(g, "pause")) g.pause(); }
void play(GameSprite& g) { if (usable(g, "play")) g.play(); }
bool isPaused(GameSprite& g) { return usable(g, "isPaused") && g.isPaused(); }
// clang-format on

// Only an animated sprite can be advanced by the game sprite's updates.
void setFlag(GameSprite& g, unsigned flags, bool on) {
    if (!usable(g, "setFlag")) return;
    // Only switching the flag on is checked, so it can be cleared on any sprite. A missing sprite
    // also fails the cast, and a refusal drops the whole call, including other flags in the same
    // mask.
    if (on && (flags & gsfUpdateAnim) && !dynamic_cast<AnimSprite*>(g.getSprite())) {
        KIV_LOG_WARNING("GameSprite:setFlag: the sprite is not an animated sprite\n");
        return;
    }
    // The engine receives eight bits of flags: 0x101 would arrive as 0x01.
    g.setFlag(uint8_t(flags), on);
}

bool addAffector(GameSprite& g, GameSprite::Affector* affector) {
    if (!usable(g, "addAffector") || !adoptable(affector, "GameSprite:addAffector")) return false;
    // The ownership test has already passed, so the affector ended below is non-null and belongs
    // to no one. Testing capacity first could end an affector that another game sprite is still
    // using.
    if (g.getNumAffectors() >= kMaxGameSpriteAffectors || !g.getSprite()) {
        KIV_LOG_WARNING("GameSprite:addAffector: the game sprite takes no more affectors\n");
        luaKiv::endRefusedSpriteEffect(affector); // refused as the game sprite refuses: ended
        return false;
    }
    return g.addAffector(affector);
}

// Reads the listener argument itself: nil, or a userdata of a registered listener class.
int setListener(lua_State* L) {
    // Being a raw Lua function, it counts its own step, checks self at index 1 and refuses a dead
    // handle. Returning 0 means the script gets no results.
    callClock::countSteps(L, 1);
    luaKiv::LuaPtrContainer* self = luaKiv::checkObjectSelf<GameSprite>(L);
    auto* g = static_cast<GameSprite*>(self->get());
    if (!g) return luaKiv::refuseWithoutObject(L, luaKiv::LuaClass<GameSprite>::kMetatable);
    if (!usable(*g, "setListener")) return 0;
    // Calling with nil and calling with no argument both detach the current listener.
    if (lua_isnoneornil(L, 2)) {
        g->setListener(nullptr);
        return 0;
    }
    // One warning covers a value that is no bound userdata, an unregistered class, a dead object
    // and a refusal by the class's routine. Nothing here detaches the previous listener in these
    // cases.
    if (!luaKiv::attachListener(L, 2, g)) KIV_LOG_WARNING("GameSprite:setListener: not a listener\n");
    return 0;
}

GameSprite* createFromSprite(Sprite* sprite) {
    if (!sprite) {
        KIV_LOG_WARNING("GameSprite_createFromSprite: no sprite\n");
        return nullptr;
    }
    // The new game sprite is created with gsfOwnsSprite, so this test must come before the
    // hand-over. The function's name is passed along as a label, and nothing more is logged here
    // on refusal.
    if (!luaKiv::isScriptSprite(sprite, "GameSprite_createFromSprite")) return nullptr;
    return GameSprite::createFromSprite(sprite, gsfOwnsSprite, nullptr, -1);
}

// A removed game sprite is gone for scripts: a second remove reaches nothing.
void removeGameSprite(GameSprite* g) {
    // Taking a pointer instead of a reference lets a dead handle arrive as null, which is logged
    // as information and not as a warning.
    if (g)
        GameSprite::remove(g);
    else
        KIV_LOG_INFO("GameSprite_remove: no game sprite\n");
}

// Affectors

GameSprite::Affector* cloneAffector(GameSprite::Affector& a) {
    // The clone is made inside the helper's callback, not beforehand, so the helper controls its
    // creation.
    return luaKiv::makeScriptSpriteEffect([&] { return a.clone(); });
}

bool updateAffector(GameSprite::Affector& a, GameSprite* g, float dt) {
    // Lets a script step an affector by hand on a game sprite it names. The tests run from pointer
    // to validity to sprite, each relying on the one before it.
    if (!g || !g->isValid() || !g->getSprite()) {
        KIV_LOG_WARNING("GameSpriteAffector:update: no game sprite with a sprite\n");
        return false;
    }
    return a.update(g, dt);
}

// Templates

GameSpriteTemplate* getTemplate(const char* name) {
    return GameSpriteTemplate::get(name);
}

const char* getName(GameSpriteTemplate& t) {
    return t.getName();
}

bool addMaterial(GameSpriteTemplate& t, Material* m) {
    return t.addMaterial(m);
}

bool addAnimFrame(GameSpriteTemplate& t, int id) {
    return t.addAnimFrame(id);
}

// An effect the template refuses is the script's still, and ends: no one could take it after.
bool addTemplateAffector(GameSpriteTemplate& t, GameSprite::Affector* a) {
    // For an adopted effect adoptable logs and returns false, so this line leaves before
    // endRefusedSpriteEffect could end something its owner still uses.
    if (a && a->isAdopted()) return adoptable(a, "GameSpriteTemplate:addAffector");
    if (t.addAffector(a)) return true;
    luaKiv::endRefusedSpriteEffect(a);
    return false;
}

// clang-format off
void setAnimFrameRate(GameSpriteTemplate& t, int rate) { t.setAnimFrameRate(rate); }
void setSpriteFlags(GameSpriteTemplate& t, int flags) { t.setSpriteFlags(flags); }
void setQueue(GameSpriteTemplate& t, int queue) { t.setQueue(queue); }
GameSprite* obtain(GameSpriteTemplate& t) { return t.obtain(); }
// clang-format on

GameSpriteTemplate* createTemplate(const char* name, int layer) {
    // The layer is narrowed to sixteen bits, so values from -32768 to 32767 pass unchanged.
    return GameSpriteTemplate::create(name, int16_t(layer), gsfOwnsSprite, -1);
}

void removeTemplate(GameSpriteTemplate* t) {
    GameSpriteTemplate::remove(t);
}

// Shaker

void shakerInit(int queue) {
    shaker::init(queue);
}

bool shakerStart(float time, float step, float amplitude, float fadeTime) {
    // Written as a negated "all above 0" so that NaN is refused too: NaN > 0 is false, whereas a
    // test for NaN <= 0 would let it through.
    if (!(time > 0 && step > 0 && amplitude > 0)) {
        KIV_LOG_WARNING("shaker_start: time, step and amplitude must be above 0 (%g, %g, %g)\n", double(time),
                        double(step), double(amplitude));
        return false;
    }
    // For the first three values only positive infinity can still be caught here. For fadeTime
    // this is the sole check: it stops NaN and both infinities, while zero and negative values go
    // on to the shaker.
    if (!std::isfinite(time) || !std::isfinite(step) || !std::isfinite(amplitude) ||
        !std::isfinite(fadeTime)) {
        KIV_LOG_WARNING("shaker_start: the values must be finite\n");
        return false;
    }
    shaker::start(time, step, amplitude, fadeTime);
    return true;
}

} // namespace

KIV_LUA_REGISTER_CLASS(GameSprite);
KIV_LUA_METHOD(GameSprite, getSprite, &getSprite);
KIV_LUA_METHOD(GameSprite, getPosition, &getPosition);
KIV_LUA_METHOD(GameSprite, setPosition, &setPosition);
KIV_LUA_METHOD(GameSprite, getElapsedTime, &getElapsedTime);
KIV_LUA_METHOD(GameSprite, addAffector, &addAffector);
KIV_LUA_METHOD(GameSprite, clearAffectors, &clearAffectors);
KIV_LUA_METHOD(GameSprite, setFlag, &setFlag);
KIV_LUA_METHOD(GameSprite, pause, &pauseSprite); // not `pause`: the C library has one
KIV_LUA_METHOD(GameSprite, play, &play);
KIV_LUA_METHOD(GameSprite, isPaused, &isPaused);
// setListener reads the Lua stack itself, so it is registered as a hand-written row and not
// through the macro used for typed functions.
static const luaKiv::MethodRegistrar<GameSprite>
    kSetListener(luaKiv::handWrittenRow<GameSprite>("setListener", &setListener));

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(GameSprite::Affector, memberOwned);
KIV_LUA_METHOD(GameSprite::Affector, clone, &cloneAffector);
KIV_LUA_METHOD(GameSprite::Affector, update, &updateAffector);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(GameSpriteTemplate, memberOwned);
KIV_LUA_CLASS_FUNCTION(GameSpriteTemplate, get, &getTemplate);
KIV_LUA_METHOD(GameSpriteTemplate, getName, &getName);
KIV_LUA_METHOD(GameSpriteTemplate, addMaterial, &addMaterial);
KIV_LUA_METHOD(GameSpriteTemplate, addAnimFrame, &addAnimFrame);
// The function behind this method has a name of its own because addAffector is already the game
// sprite's wrapper; scripts see addAffector on both classes.
KIV_LUA_METHOD(GameSpriteTemplate, addAffector, &addTemplateAffector);
KIV_LUA_METHOD(GameSpriteTemplate, setAnimFrameRate, &setAnimFrameRate);
KIV_LUA_METHOD(GameSpriteTemplate, setSpriteFlags, &setSpriteFlags);
KIV_LUA_METHOD(GameSpriteTemplate, setQueue, &setQueue);
KIV_LUA_METHOD(GameSpriteTemplate, obtain, &obtain);

// These are global functions, not methods, so creation needs no existing object and
// GameSprite_remove can be handed a handle that no longer resolves.
KIV_LUA_FUNCTION(GameSprite_createFromSprite, &createFromSprite);
KIV_LUA_FUNCTION(GameSprite_remove, &removeGameSprite);
KIV_LUA_FUNCTION(GameSpriteTemplate_create, &createTemplate);
KIV_LUA_FUNCTION(GameSpriteTemplate_remove, &removeTemplate);
KIV_LUA_FUNCTION(GameSpriteTemplate_removeAll, &GameSpriteTemplate::removeAll);
KIV_LUA_FUNCTION(shaker_init, &shakerInit);
KIV_LUA_FUNCTION(shaker_start, &shakerStart);
KIV_LUA_FUNCTION(shaker_stop, &shaker::stop);
