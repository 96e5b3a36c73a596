/*
 * Exposes sprites and animated sprites to scripts through thin wrappers, and decides which sprites
 * a script may create or destroy. Creation goes through makeScriptSprite, which counts the sprite
 * against the state's cap and marks it as the scripts' own. Every script call that destroys a
 * given sprite asks scriptMayDestroy first, which needs that mark and no current owner. When the
 * state closes, endScriptSprite settles what is left. One macro registers the shared methods for
 * both classes, so a wrapper taking Sprite& serves both.
 */
#include "native/lua/script_sprite.h"

#include "native/core/log.h"
#include "native/graphics/material.h"
#include "native/lua/script_material.h"

namespace {

// clang-format off
glm::vec2 getPosition(Sprite& s) { return s.getPosition(); }
void setPosition(Sprite& s, glm::vec2 p) { s.setPosition(p); }
void setPositionX(Sprite& s, float x) { s.setPositionX(x); }
void setPositionY(Sprite& s, float y) { s.setPositionY(y); }
glm::vec2 getCenter(Sprite& s) { return s.getCenterPosition(); }
void setPosFromCenter(Sprite& s, glm::vec2 c) { s.setCenterPosition(c); }
glm::vec2 getSize(Sprite& s) { return s.getSize(); }
void setSize(Sprite& s, glm::vec2 v) { s.setSize(v); }
void setSizeX(Sprite& s, float x) { s.setSizeX(x); }
void setSizeY(Sprite& s, float y) { s.setSizeY(y); }
void setScale(Sprite& s, glm::vec2 v) { s.setScale(v); }
// Sets both axes to one value; getScale1 below reads back x alone, so the two agree only while the
// scale is uniform.
void setScale1(Sprite& s, float v) { s.setScale(glm::vec2(v, v)); }
// The engine sets the scale as a pair, so the other axis is read and written back unchanged: with
// a scale of (2, 3), setScaleX(5) gives (5, 3).
void setScaleX(Sprite& s, float x) { s.setScale(glm::vec2(x, s.getScale().y)); }
void setScaleY(Sprite& s, float y) { s.setScale(glm::vec2(s.getScale().x, y)); }
// After setScale with (2, 3) this answers 2, and the y scale isn't reported.
float getScale1(Sprite& s) { return s.getScale().x; }
float getAngle(Sprite& s) { return s.getAngle(); }
void setAngle(Sprite& s, float a) { s.setAngle(a); }
float getAlpha(Sprite& s) { return s.getAlpha(); }
void setAlpha(Sprite& s, float a) { s.setAlpha(a); }
float getColorR(Sprite& s) { return s.getColorR(); }
float getColorG(Sprite& s) { return s.getColorG(); }
float getColorB(Sprite& s) { return s.getColorB(); }
void setColorR(Sprite& s, float v) { s.setColorR(v); }
void setColorG(Sprite& s, float v) { s.setColorG(v); }
void setColorB(Sprite& s, float v) { s.setColorB(v); }
unsigned getColorARGB(Sprite& s) { return s.getColorARGB(); }
void setColorARGB(Sprite& s, unsigned v) { s.setColorARGB(v); }
void setColorRGBA(Sprite& s, float r, float g, float b, float a) { s.setColorRGBA(r, g, b, a); }
int getLayer(Sprite& s) { return s.getLayer(); }
// The layer arrives as a short here, while the create functions take an int.
void setLayer(Sprite& s, short layer) { s.setLayer(layer); }
bool isVisible(Sprite& s) { return s.isVisible(); }
void setVisible(Sprite& s, bool v) { s.setVisible(v); }
void setFlag(Sprite& s, unsigned short flags, bool on) { s.setFlag(flags, on); }
Material* getMaterial(Sprite& s) { return s.getMaterial(); }
// This and root hand out sprites without asking who made them. A script can therefore hold one it
// doesn't own, which is why the check sits in the destroying calls.
Sprite* next(Sprite& s) { return s.getNext(); }
Sprite* root() { return Sprite::getRoot(); }
void setSBatchingEnabled(Sprite& s, bool on) { s.setSBatchingEnabled(on); }
// clang-format on

void destroy(Sprite& s) {
    // A refused call leaves the sprite as it was and logs the name given here, so each caller
    // passes the name scripts know it by.
    if (luaKiv::scriptMayDestroy(&s, "Sprite:destroy")) s.destroy();
}

glm::vec2 getMaterialOffset(Sprite& s) {
    const Material* m = s.getMaterial();
    // A sprite without a material reads as offset (0, 0), the same answer as a material whose
    // offsets are zero.
    return m ? glm::vec2(m->getTexOffsetX(), m->getTexOffsetY()) : glm::vec2(0.0f);
}

// An unknown name is refused here: the sprite keeps its material.
void setMaterial(Sprite& s, const char* name, bool resize) {
    Material* material = Material::get(name);
    if (!material) {
        // The name may be null when it comes from a script, and printing null with %s is
        // undefined, so an empty string stands in.
        KIV_LOG_WARNING("Sprite:setMaterial: no material named '%s'\n", name ? name : "");
        return;
    }
    s.setMaterial(material, resize);
}

Sprite* createSprite(Material* material, int layer) {
    // Tested before makeScriptSprite, so a missing material is reported as such and the state's
    // list isn't touched.
    if (!material) {
        KIV_LOG_WARNING("Sprite.create: no material\n");
        return nullptr;
    }
    // The lambda runs only if the state has room. The sprite it returns is then marked and listed,
    // which is what later allows the script to destroy it.
    return luaKiv::makeScriptSprite("Sprite.create", [&] { return Sprite::create(material, layer); });
}

void removeSprite(Sprite* sprite) {
    // A null sprite fails the check without a log line, so removing nothing does nothing.
    if (luaKiv::scriptMayDestroy(sprite, "Sprite.remove")) Sprite::remove(sprite);
}

void adjustColor(Sprite* sprite, float hue, float saturation, float brightness) {
    // As a global function it takes a pointer, so a null sprite has to be caught here before the
    // member call.
    if (sprite) sprite->adjustColor(hue, saturation, brightness);
}

// AnimSprite

// clang-format off
AnimSprite* createAnim(int storageId, int layer) { return luaKiv::makeScriptSprite("AnimSprite.create", [&] { return AnimSprite::create(storageId, layer); }); }
// The check works on the Sprite base, so both classes share one rule; the removal itself goes
// through AnimSprite's own function.
void removeAnim(AnimSprite* s) { if (luaKiv::scriptMayDestroy(s, "AnimSprite.remove")) AnimSprite::remove(s); }
void changeFrames(AnimSprite& s, int id, bool force) { s.changeFrames(id, force); }
int getFrameStorageId(AnimSprite& s) { return s.getFrameStorageId(); }
short getNumFrames(AnimSprite& s) { return short(s.getNumFrames()); }
short getCurFrame(AnimSprite& s) { return short(s.getCurFrame()); }
void setFrame(AnimSprite& s, unsigned short frame) { s.setFrame(frame); }
float getFrameRate(AnimSprite& s) { return s.getFrameRate(); }
void setFrameRate(AnimSprite& s, float rate) { s.setFrameRate(rate); }
bool update(AnimSprite& s, float dt) { return s.update(dt); }
bool isFinished(AnimSprite& s) { return s.isFinished(); }
// This and removeFramesStorage work on a frame storage by its id and take no sprite.
Material* getStorageFrame(int id, int index) { return AnimSprite::getStorageFrame(id, index); }
void removeFramesStorage(int id) { AnimSprite::removeFramesStorage(id); }
// clang-format on

} // namespace

namespace {

// After the state's close: a sprite an owner holds is left to it, the others go.
void endScriptSprite(void* object) {
    // The cast reads the stored address as that of a Sprite. An AnimSprite listed here therefore
    // needs its Sprite base at the object's own address.
    auto* sprite = static_cast<Sprite*>(object);
    // Removing an owned sprite here would leave its owner with a pointer to a destroyed one;
    // ownership is read at close, so a sprite its owner has let go by then is removed.
    if (sprite->isOwned())
        sprite->leaveToOwner();
    else
        Sprite::remove(sprite);
}

} // namespace

// Both factories list their sprites here, so plain and animated ones share the one cap: 10,000 of
// one kind leave room for 6,384 of the other. The cap is 4,384 above the 12,000 named in the text.
luaKiv::StateClass luaKiv::gScriptSprites("sprites", 16384,
                                          "above the 12,000 the largest scene and its effects show at once",
                                          "Sprite:destroy", &endScriptSprite);

namespace {

// It always answers false, so a check can end in "|| refuse(function)" and log and fail in one
// expression.
bool refuse(const char* function) {
    KIV_LOG_WARNING("%s: the sprite belongs to a game sprite or the engine\n", function);
    return false;
}

} // namespace

// Asks only who made the sprite, not whether it has an owner now; a script's own sprite passes
// even while a game sprite holds it.
bool luaKiv::isScriptSprite(Sprite* sprite, const char* function) {
    if (!sprite) return false;
    // The warning is reached only when the mark is missing, because || stops at the first true.
    return sprite->isForScripts() || refuse(function);
}

bool luaKiv::scriptMayDestroy(Sprite* sprite, const char* function) {
    // The order matters: isScriptSprite turns null away, so isOwned is never called on it. Null
    // gives false with no log, an engine sprite gives false with one warning, and a script's
    // sprite with an owner gives false with one warning from the second refuse. A script's sprite
    // without an owner gives true.
    return isScriptSprite(sprite, function) && (!sprite->isOwned() || refuse(function));
}

// The methods both classes share.
#define KIV_SPRITE_METHODS(T)                                                                                \
    KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(T, reportsAndDefers);                                      \
    KIV_LUA_CLASS_FUNCTION(T, _root, &root);                                                                 \
    KIV_LUA_METHOD(T, _next, &next);                                                                         \
    KIV_LUA_METHOD(T, destroy, &destroy);                                                                    \
    KIV_LUA_METHOD(T, getPosition, &getPosition);                                                            \
    KIV_LUA_METHOD(T, setPosition, &setPosition);                                                            \
    KIV_LUA_METHOD(T, setPositionX, &setPositionX);                                                          \
    KIV_LUA_METHOD(T, setPositionY, &setPositionY);                                                          \
    KIV_LUA_METHOD(T, getCenter, &getCenter);                                                                \
    KIV_LUA_METHOD(T, setPosFromCenter, &setPosFromCenter);                                                  \
    KIV_LUA_METHOD(T, getSize, &getSize);                                                                    \
    KIV_LUA_METHOD(T, setSize, &setSize);                                                                    \
    KIV_LUA_METHOD(T, setSizeX, &setSizeX);                                                                  \
    KIV_LUA_METHOD(T, setSizeY, &setSizeY);                                                                  \
    KIV_LUA_METHOD(T, setScale, &setScale);                                                                  \
    KIV_LUA_METHOD(T, setScale1, &setScale1);                                                                \
    KIV_LUA_METHOD(T, setScaleX, &setScaleX);                                                                \
    KIV_LUA_METHOD(T, setScaleY, &setScaleY);                                                                \
    KIV_LUA_METHOD(T, getScale1, &getScale1);                                                                \
    KIV_LUA_METHOD(T, getAngle, &getAngle);                                                                  \
    KIV_LUA_METHOD(T, setAngle, &setAngle);                                                                  \
    KIV_LUA_METHOD(T, getAlpha, &getAlpha);                                                                  \
    KIV_LUA_METHOD(T, setAlpha, &setAlpha);                                                                  \
    KIV_LUA_METHOD(T, getColorR, &getColorR);                                                                \
    KIV_LUA_METHOD(T, getColorG, &getColorG);                                                                \
    KIV_LUA_METHOD(T, getColorB, &getColorB);                                                                \
    KIV_LUA_METHOD(T, setColorR, &setColorR);                                                                \
    KIV_LUA_METHOD(T, setColorG, &setColorG);                                                                \
    KIV_LUA_METHOD(T, setColorB, &setColorB);                                                                \
    KIV_LUA_METHOD(T, getColorARGB, &getColorARGB);                                                          \
    KIV_LUA_METHOD(T, setColorARGB, &setColorARGB);                                                          \
    KIV_LUA_METHOD(T, setColorRGBA, &setColorRGBA);                                                          \
    KIV_LUA_METHOD(T, getLayer, &getLayer);                                                                  \
    KIV_LUA_METHOD(T, setLayer, &setLayer);                                                                  \
    KIV_LUA_METHOD(T, isVisible, &isVisible);                                                                \
    KIV_LUA_METHOD(T, setVisible, &setVisible);                                                              \
    KIV_LUA_METHOD(T, setFlag, &setFlag);                                                                    \
    KIV_LUA_METHOD(T, getMaterial, &getMaterial);                                                            \
    KIV_LUA_METHOD(T, setMaterial, &setMaterial);                                                            \
    KIV_LUA_METHOD(T, getMaterialOffset, &getMaterialOffset)

// The macro's last row has no semicolon, so the one here ends it. A method added to the macro
// appears in both classes.
KIV_SPRITE_METHODS(Sprite);
KIV_LUA_CLASS_FUNCTION(Sprite, create, &createSprite);
KIV_LUA_CLASS_FUNCTION(Sprite, remove, &removeSprite);
// init and shutdown are bound straight to the engine's static functions, with no wrapper or
// ownership check between.
KIV_LUA_CLASS_FUNCTION(Sprite, init, &Sprite::init);
KIV_LUA_CLASS_FUNCTION(Sprite, shutdown, &Sprite::shutdown);
// Registered outside the shared macro, so AnimSprite doesn't get it from the rows below.
KIV_LUA_METHOD(Sprite, setSBatchingEnabled, &setSBatchingEnabled);

// The same wrappers are registered again under AnimSprite; they compile because an AnimSprite
// converts to the Sprite& they take.
KIV_SPRITE_METHODS(AnimSprite);
// create and remove have versions of their own here, since they must call AnimSprite's factory and
// removal instead of Sprite's.
KIV_LUA_CLASS_FUNCTION(AnimSprite, create, &createAnim);
KIV_LUA_CLASS_FUNCTION(AnimSprite, remove, &removeAnim);
KIV_LUA_CLASS_FUNCTION(AnimSprite, init, &AnimSprite::init);
KIV_LUA_CLASS_FUNCTION(AnimSprite, shutdown, &AnimSprite::shutdown);
KIV_LUA_CLASS_FUNCTION(AnimSprite, getStorageFrame, &getStorageFrame);
KIV_LUA_CLASS_FUNCTION(AnimSprite, removeFramesStorage, &removeFramesStorage);
KIV_LUA_METHOD(AnimSprite, changeFrames, &changeFrames);
KIV_LUA_METHOD(AnimSprite, getFrameStorageId, &getFrameStorageId);
KIV_LUA_METHOD(AnimSprite, getNumFrames, &getNumFrames);
KIV_LUA_METHOD(AnimSprite, getCurFrame, &getCurFrame);
KIV_LUA_METHOD(AnimSprite, setFrame, &setFrame);
KIV_LUA_METHOD(AnimSprite, getFrameRate, &getFrameRate);
KIV_LUA_METHOD(AnimSprite, setFrameRate, &setFrameRate);
KIV_LUA_METHOD(AnimSprite, update, &update);
KIV_LUA_METHOD(AnimSprite, isFinished, &isFinished);

KIV_LUA_FUNCTION(Sprite_adjustColor, &adjustColor);
