/*
 * Lets scripts look up, clone, create and release materials by name, and reach the atlas and
 * texture calls. Creation first tries a material already registered under the name, then checks
 * for room, and only then loads or builds one. Each success leaves two marks in step: a reference
 * on the material itself, and a count of the references scripts hold. The release function takes
 * from that second count first, so a script can't give back a reference the engine holds.
 */
#include "native/lua/script_material.h"

#include "native/core/file.h"
#include "native/core/log.h"
#include "native/resources/resource_loader.h"

#include <cmath>

namespace {

// clang-format off
Material* getMaterial(const char* name) { return Material::get(name); }
void setTexOffsetX(Material& m, short offset) { m.setTexOffsetX(float(offset)); }
void setTexOffsetY(Material& m, short offset) { m.setTexOffsetY(float(offset)); }
bool loadAtlas(const char* name, const char* folder) { return Material::loadAtlas(name, folder, file::stData); }
bool unloadAtlas(const char* name) { return Material::unloadAtlas(name); }
Texture* getTexture(const char* name) { return Texture::get(name); }
void debugPrintAllTextures() { Texture::_debugPrintAllTextures(); }
// clang-format on

// The copy's reference is the script's: Material_release gives it back.
Material* cloneMaterial(Material& m, const char* name) {
    Material* copy = m.clone(name);
    // A failed clone is passed on as null with nothing counted.
    if (copy) copy->addScriptRef();
    return copy;
}

// A side from a script number: fractions cut off, anything outside 0 .. 2^16 made 0 (refused).
unsigned side(float value) {
    // The range is tested before the cast because converting a float that unsigned can't hold is
    // undefined. So 300.7 gives 300, while -1, 70000 and NaN (which fails both comparisons) give
    // 0.
    return value >= 0.0f && value < 65536.0f ? unsigned(value) : 0u;
}

// One reference for the script on a registered material; true when there is one.
bool takeExisting(const char* name) {
    Material* material = Material::get(name);
    if (!material) return false;
    // The two calls belong together: retain keeps the material alive, and addScriptRef records
    // that a script may later give that reference back.
    material->retain();
    material->addScriptRef();
    return true;
}

// For a name already registered the directory is ignored and the call just adds a reference, so
// two successful creates need two releases.
bool createMaterial(const char* name, const char* directory) {
    if (takeExisting(name)) return true;
    if (!Material::hasRoom(name, true)) return false; // before the loader's record and its report
    resource_loader::loadInstantly(resource_loader::rtMaterial, name, directory, file::stData);
    Material* material = Material::get(name);
    if (!material) {
        // The loader's wish goes too: kept, it would load the material once there is room, with
        // no reference of the script's to give it back.
        resource_loader::unloadInstantly(resource_loader::rtMaterial, name, directory, file::stData);
        return false;
    }
    // The script's reference is taken before the loader's record is dropped below, so the material
    // stays held throughout the unload.
    material->retain();
    material->addScriptRef();
    resource_loader::unloadInstantly(resource_loader::rtMaterial, name, directory, file::stData);
    return true;
}

// At a cap or past the textures' share nothing is filled or rendered, and the refusal's line is all
// that is said.
bool createWithSizeAndColor(const char* name, glm::vec2 size, unsigned color) {
    if (takeExisting(name)) return true;
    const unsigned width = side(size.x), height = side(size.y);
    if (!Material::hasRoom(name, false) ||
        !Texture::hasRoomFor(Texture::tfRGBA8888, width, height,
                             Texture::imageSize(Texture::tfRGBA8888, width, height)))
        return false;
    Texture* texture = Texture::create(Texture::tfRGBA8888, width, height, uint32_t(color), nullptr);
    // A texture that was made but reports an error counts as a failure too; the test below relies
    // on safeRelease leaving the pointer null.
    if (texture && texture->getError() != Texture::teOK) safeRelease(texture);
    if (!texture) {
        KIV_REPORT_MSG(false, "tex");
        return false;
    }
    Material* material = Material::create(texture, name, nullptr);
    // The local reference to the texture goes back before the result is tested, so the failure
    // path doesn't leak it.
    texture->release();
    if (!material) {
        KIV_REPORT_MSG(false, "mat");
        return false;
    }
    // No retain here, unlike in takeExisting: the reference that came with creation becomes the
    // script's.
    material->addScriptRef();
    return true;
}

bool createWithColor(const char* name, unsigned color) {
    return createWithSizeAndColor(name, glm::vec2(16.0f, 16.0f), color);
}

const char* createWithText(const char* text, unsigned width, const char* fontName, unsigned fontSize,
                           unsigned color, bool centred) {
    // There is no name to look up yet, so each call makes a new material. The script gets its name
    // back, to use for lookup and release, and failure is an empty string, never null.
    if (!Material::hasRoom(nullptr, true)) return "";
    Material* material = Material::createWithText(text, false, int(width), fontName, int(fontSize),
                                                  uint32_t(color), 0, 0, centred, true, false);
    if (!material) {
        KIV_REPORT_MSG(false, "mat");
        return "";
    }
    material->addScriptRef();
    return material->getName();
}

void releaseMaterial(const char* name) {
    Material* material = Material::get(name);
    if (!material) return;
    // The count is checked before release, so one call too many ends in a warning and leaves the
    // material's references alone.
    if (!material->takeScriptRef()) {
        KIV_LOG_WARNING("Material_release: scripts hold no reference on material '%s'\n",
                        material->getName());
        return;
    }
    material->release();
}

} // namespace

KIV_LUA_REGISTER_CLASS(Material);
KIV_LUA_CLASS_FUNCTION(Material, get, &getMaterial);
KIV_LUA_METHOD(Material, clone, &cloneMaterial);
KIV_LUA_METHOD(Material, getName, &Material::getName);
KIV_LUA_METHOD(Material, getWidth, &Material::getWidth);
KIV_LUA_METHOD(Material, getHeight, &Material::getHeight);
KIV_LUA_METHOD(Material, getTexCoordX1, &Material::getTexCoordX1);
KIV_LUA_METHOD(Material, getTexCoordY1, &Material::getTexCoordY1);
KIV_LUA_METHOD(Material, getTexCoordX2, &Material::getTexCoordX2);
KIV_LUA_METHOD(Material, getTexCoordY2, &Material::getTexCoordY2);
KIV_LUA_METHOD(Material, getTexOffsetX, &Material::getTexOffsetX);
KIV_LUA_METHOD(Material, getTexOffsetY, &Material::getTexOffsetY);
KIV_LUA_METHOD(Material, setTexCoordX1, &Material::setTexCoordX1);
KIV_LUA_METHOD(Material, setTexCoordY1, &Material::setTexCoordY1);
KIV_LUA_METHOD(Material, setTexCoordX2, &Material::setTexCoordX2);
KIV_LUA_METHOD(Material, setTexCoordY2, &Material::setTexCoordY2);
// The offset setters go through wrappers that take a short, so scripts set whole-number offsets;
// the texture coordinate setters are bound directly.
KIV_LUA_METHOD(Material, setTexOffsetX, &setTexOffsetX);
KIV_LUA_METHOD(Material, setTexOffsetY, &setTexOffsetY);
KIV_LUA_CLASS_FUNCTION(Material, loadAtlas, &loadAtlas);
KIV_LUA_CLASS_FUNCTION(Material, unloadAtlas, &unloadAtlas);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Texture, refCounted);
KIV_LUA_CLASS_FUNCTION(Texture, get, &getTexture);
KIV_LUA_CLASS_FUNCTION(Texture, _debugPrintAllTextures, &debugPrintAllTextures);

KIV_LUA_FUNCTION(Material_create, &createMaterial);
KIV_LUA_FUNCTION(Material_createWithColor, &createWithColor);
KIV_LUA_FUNCTION(Material_createWithSizeAndColor, &createWithSizeAndColor);
KIV_LUA_FUNCTION(Material_createMaterialWithText, &createWithText);
KIV_LUA_FUNCTION(Material_release, &releaseMaterial);
