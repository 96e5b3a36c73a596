/*
 * Keeps the registry of materials, each a named rectangle of a texture, and creates them from
 * textures, image files, rendered text or atlases. The registry is sorted by name and guarded by
 * one lock, which is taken again in nested calls. Each creation path ends in the create that takes
 * a texture, which shares an existing material if the name is taken. Loading an atlas adds
 * references to its materials and texture, and unloading takes back one load's worth. init has to
 * run before any of this, as it creates the lock.
 */
#include "native/graphics/material.h"

#include "native/core/app_state.h"
#include "native/core/cap_notice.h"
#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/core/plist/element.h"
#include "native/core/seams.h"
#include "native/graphics/atlas_info.h"
#include "native/graphics/material_resources.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/text/kiv_freetype.h"
#include "native/graphics/textureloader.h"
#include "native/resources/resource_loader.h"
#include "native/tools/simple_array.h"
#include "native/tools/tools.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Lock = task::ScopedLock;

// Sorted by name, which the binary search relies on: a material's name must not change while it is
// listed.
constinit SimpleArray<Material*, kMaxMaterials> gMaterials;
CapNotice gFullNotice; // said once each time the list is full
task::CriticalSection* gMaterialsLock = nullptr;
seams::Slot<Material::MaterialHook>
    gMaterialHook({"Material::setMaterialHook", seams::kNone, seams::kStart,
                   "a test double: the default loads through the texture loader"});
seams::Slot<Material::AtlasHook> gAtlasHook({"Material::setAtlasHook", seams::kNone, seams::kStart,
                                             "a test double: the default loads the atlas"});

// Successful loads of each atlas texture not yet undone; each holds one texture reference.
struct AtlasLoads {
    Texture* texture;
    int count;
};
std::vector<AtlasLoads> gAtlasLoads;

// Callers hold the materials' lock, here and in uncountAtlasLoad.
void countAtlasLoad(Texture* texture) {
    for (AtlasLoads& loads : gAtlasLoads)
        if (loads.texture == texture) {
            ++loads.count;
            return;
        }
    gAtlasLoads.push_back({texture, 1});
}

// False when no load of the texture is left to undo.
bool uncountAtlasLoad(const Texture* texture) {
    for (size_t i = 0; i < gAtlasLoads.size(); ++i) {
        if (gAtlasLoads[i].texture != texture) continue;
        // An entry goes when its count reaches 0, so a later texture at the same address does not
        // inherit old loads.
        if (--gAtlasLoads[i].count == 0) gAtlasLoads.erase(gAtlasLoads.begin() + long(i));
        return true;
    }
    return false;
}

// The index of the first material whose name is not below the given one, which is also where a new
// name belongs. With "a" and "c" listed, "b" gives 1 and "d" gives 2.
uint32_t lowerBound(const char* name) {
    uint32_t lo = 0, hi = gMaterials.size();
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (std::strcmp(gMaterials[mid]->getName(), name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

Material* find(const char* name) {
    const uint32_t i = lowerBound(name);
    return i < gMaterials.size() && std::strcmp(gMaterials[i]->getName(), name) == 0 ? gMaterials[i]
                                                                                     : nullptr;
}

// The material of the name, or of the name + ".png" when the name has no ".png".
Material* findWithPng(const char* name) {
    // The exact name wins over the one with ".png" added.
    if (Material* found = find(name)) return found;
    if (std::strstr(name, ".png")) return nullptr;
    char withPng[160];
    // A name too long for the buffer finds nothing, rather than being looked up in a cut form.
    if (std::snprintf(withPng, sizeof(withPng), "%s.png", name) >= int(sizeof(withPng))) return nullptr;
    return find(withPng);
}

// Sent by the resource loader's worker too, which holds the atlas record's lock: the loader sends
// it once the record is left.
void sendAtlasError(uint32_t code, const char* text) {
    Material::AtlasError error{code, SimpleString<128>()};
    error.text.assignTruncated(text ? text : "");
    resource_loader::sendEvent(EVENT_ATLAS_LOAD_ERROR, &error, sizeof(error));
}

// A float span of texels as a pixel count; negative and non-finite spans give 0.
unsigned toPixels(float span) {
    // Written as a negation so that NaN, for which every comparison is false, also gives 0.
    if (!(span > 0.0f)) return 0;
    // The largest float below 2 to the power of 32. Converting a larger value to a 32-bit unsigned
    // would be undefined, so the result is capped here.
    if (span >= 4294967040.0f) return 0xFFFFFF00u;
    return unsigned(span);
}

// The atlas plist beside the image: folder/name with its extension (or none) made ".plist", or
// "@2x.plist" for the "@2x" image.
void plistPath(const char* name, const char* folder, bool is2x, SimpleString<512>& out) {
    out.format("%s/%s", folder, name);
    const char* slash = std::strrchr(out.c_str(), '/');
    // Looking only after the last slash keeps a dot in a folder name, as in "v1.2/hero", from
    // being taken for an extension.
    const char* dot = std::strrchr(slash ? slash : out.c_str(), '.');
    const char* replacement = is2x ? "@2x.plist" : ".plist";
    if (!dot) {
        out.appendTruncated(replacement);
        return;
    }
    SimpleString<64> extension;
    extension.assignTruncated(dot);
    out.replace(extension.c_str(), replacement);
}

// Under the lock: whether the registry takes one more; at its cap, the cap's line once.
bool hasRoomLocked(const char* name) {
    if (gMaterials.canAdd()) return true;
    if (gFullNotice.tell())
        KIV_LOG_ERROR("Fail to create material with name '%s'! Max number of materials reached!\n",
                      name ? name : "");
    return false;
}

} // namespace

// Module

void Material::init() {
    // A repeated init keeps the existing lock.
    if (!gMaterialsLock) gMaterialsLock = task::createCriticalSection();
    Lock lock(gMaterialsLock);
    gMaterialHook = nullptr;
    gAtlasHook = nullptr;
    material_resources::registerHandlers();
}

void Material::shutdown() {
    {
        // The inner block ends before the lock is deleted, so the lock is no longer held at that
        // point.
        Lock lock(gMaterialsLock);
        if (!gMaterials.empty())
            KIV_LOG_ERROR("Not all materials released while shutdown: %d\n", int(gMaterials.size()));
        while (!gMaterials.empty()) {
            KIV_LOG_WARNING("forgotten: '%s'\n", gMaterials[0]->getName());
            // Deletes the material whatever its reference count, so pointers still held elsewhere
            // are dead after shutdown. Taking the first entry each time suits a list that shrinks
            // with every removal.
            remove(gMaterials[0]);
        }
        gAtlasLoads.clear();
    }
    task::deleteCriticalSection(gMaterialsLock);
    gMaterialsLock = nullptr;
}

int Material::getMaterialsCount() {
    Lock lock(gMaterialsLock);
    return int(gMaterials.size());
}

void Material::setMaterialHook(MaterialHook hook) {
    gMaterialHook = hook;
}

void Material::setAtlasHook(AtlasHook hook) {
    gAtlasHook = hook;
}

// Creation

Material* Material::create(Texture* texture, const char* name, Texture* texture2) {
    // Held from the lookup to the insertion, so two threads cannot both add the same name.
    Lock lock(gMaterialsLock);
    if (name && std::strlen(name) > 127) {
        KIV_LOG_ERROR("Fail to create material! Name '%s' is too long!\n", name);
        return nullptr;
    }
    SimpleString<64> generated;
    // The name may now point into generated, which lives until this call returns.
    if (!name) name = tools::generateUniqueName(generated, "_mat_").c_str();
    if (!texture) {
        KIV_LOG_ERROR("Fail to create material with name '%s'! Texture was not specified!\n", name);
        return nullptr;
    }
    // The holder comes back without an extra reference and with its own texture. Callers compare
    // mTexture with theirs to tell this case from a new material.
    if (Material* existing = findWithPng(name)) {
        KIV_LOG_WARNING(
            "Material with name '%s' already exists!\nCurrent texture for material is '%s'\nRequired "
            "texture for material is '%s'\n",
            name, existing->mTexture->getName(), texture->getName());
        return existing;
    }
    if (!hasRoomLocked(name)) return nullptr;
    // Tells the notice that there is room, so the next time the list is full is reported again.
    gFullNotice.room();
    // The constructor takes its own reference to each texture; the caller keeps its own and has to
    // release it.
    Material* material = new Material(name, texture, texture2);
    // Inserting at the lower bound keeps the list sorted.
    gMaterials.insert(material, gMaterials.begin() + lowerBound(name));
    luaKiv::attachObject(material);
    return material;
}

bool Material::hasRoom(const char* name, bool withTexture) {
    {
        // The lock is left before the textures are asked. The answer is an early check that saves
        // wasted loading; create checks the material's room again when it inserts.
        Lock lock(gMaterialsLock);
        if (!hasRoomLocked(name)) return false;
    }
    return !withTexture || Texture::hasRoom();
}

Material* Material::create(const char* name, const char* folder, int storage) {
    // A hook that returns true has dealt with the request. The material is then looked up by name
    // and retained for the caller, and null comes back if none is registered.
    if (gMaterialHook && gMaterialHook(name, folder, storage)) {
        Lock lock(gMaterialsLock);
        Material* material = get(name);
        if (material) material->retain();
        return material;
    }
    // A taken name is shared as it was; a new one needs room for the material and its texture.
    if (name && !get(name) && !hasRoom(name, true)) return nullptr;
    // The generation is compared after each slow step. If it has moved on, the result is released
    // and null returned without an error line.
    const int generation = app::getGeneration();
    TextureLoader* loader = TextureLoader::loadFromFolder(name, folder, storage);
    if (app::getGeneration() != generation) {
        if (loader) loader->release();
        return nullptr;
    }
    if (!loader || loader->getError() != TextureLoader::leOK) {
        // A refusal of the textures' share was said by the ledger.
        if (name && (!loader || loader->getError() != TextureLoader::leNotEnoughMemory))
            KIV_LOG_ERROR("Create material fail, because couldn't load texture with name '%s'\n", name);
        if (loader) loader->release();
        return nullptr;
    }
    // The size is brought to the scale of a normal image: a doubled image 200 wide counts as 100,
    // a half-size one 50 wide also as 100.
    float width = float(loader->getWidth()), height = float(loader->getHeight());
    if (loader->is2x()) {
        width = float(loader->getWidth() / 2);
        height = float(loader->getHeight() / 2);
    } else if (loader->is05x()) {
        width *= 2;
        height *= 2;
    }
    Texture* texture = Texture::createFromLoader(loader, name);
    loader->release();
    if (app::getGeneration() != generation) {
        if (texture) texture->release();
        return nullptr;
    }
    if (!texture || texture->getError() != Texture::teOK) {
        if (!texture || texture->getError() != Texture::teNotEnoughMemory)
            KIV_LOG_ERROR("Create material fail, because couldn't create texture!\n");
        if (texture) texture->release();
        return nullptr;
    }
    // Covers both the creation and the coordinates below, so a thread that looks the material up
    // under the lock does not see it half set.
    Lock lock(gMaterialsLock);
    Material* material = create(texture, name, nullptr);
    if (material && material->mTexture != texture) {
        // The name is taken: the holder stays as it is, and the caller shares it.
        material->retain();
    } else if (material) {
        // The image may fill only part of its texture: a width of 100 in a texture 128 wide ends
        // at 0.78125.
        material->mTexCoordX2 = width / float(texture->getWidth());
        material->mTexCoordY2 = height / float(texture->getHeight());
    }
    // The material holds its own reference by now. If the name was taken or creation failed, this
    // gives up the new texture, which no material uses.
    texture->release();
    return material;
}

Material* Material::createWithText(const void* text, bool isWide, int maxWidth, const char* fontName,
                                   int fontSize, uint32_t color, int extraValue, int maxHeight,
                                   bool alignCenter, bool extraFlag, bool useEllipsis) {
    if (!text) return nullptr;
    // Empty text has no material; the first character is read in the width that isWide states.
    if (isWide ? *static_cast<const char16_t*>(text) == 0 : *static_cast<const char*>(text) == 0)
        return nullptr;
    if (!kiv_freetype::textLengthAllowed(text, isWide, "Material::createWithText")) return nullptr;
    // Checked before rendering, so no text is drawn for a material that could not be registered.
    if (!hasRoom(nullptr, true)) return nullptr;
    kiv_freetype::TextRenderParams params;
    params.text = text;
    params.isWide = isWide;
    params.maxWidth = uint32_t(maxWidth);
    params.fontName = fontName;
    params.fontSize = uint32_t(fontSize);
    params.color = color;
    params.extraValue = uint32_t(extraValue);
    params.maxHeight = maxHeight;
    params.alignCenter = alignCenter;
    params.extraFlag = extraFlag;
    params.useEllipsis = useEllipsis;
    // The texture is rounded up to powers of two, while width and height return the text's own
    // size. Text of 100x20 in a 128x32 texture ends at 0.78125 and 0.625.
    params.powerOfTwoSize = true;
    int width = 0, height = 0;
    Texture* texture = Texture::renderText(params, &width, &height);
    if (!texture) return nullptr;
    if (texture->getError() != Texture::teOK) {
        texture->release();
        return nullptr;
    }
    Material* material = create(texture, nullptr, nullptr);
    if (material) {
        material->mTexCoordX2 = float(width) / float(texture->getWidth());
        material->mTexCoordY2 = float(height) / float(texture->getHeight());
    }
    texture->release();
    return material;
}

// Makes a second material on the same texture and rectangle. A null or empty name gets a generated
// one, and a name already in use gives null. mTexture2 is not passed on.
Material* Material::clone(const char* newName) {
    Lock lock(gMaterialsLock);
    if (newName && newName[0] && get(newName)) return nullptr;
    SimpleString<64> generated;
    const char* name =
        newName && newName[0] ? newName : tools::generateUniqueName(generated, "_mat_").c_str();
    Material* copy = create(mTexture, name, nullptr);
    if (!copy || copy == this) return nullptr;
    copy->mTexCoordX1 = mTexCoordX1;
    copy->mTexCoordY1 = mTexCoordY1;
    copy->mTexCoordX2 = mTexCoordX2;
    copy->mTexCoordY2 = mTexCoordY2;
    copy->mTexOffsetX = mTexOffsetX;
    copy->mTexOffsetY = mTexOffsetY;
    // Goes through the setter so that the copy takes its own reference to the attachment.
    copy->setAttachment(mAttachment);
    // Keeps the copy out of the atlas's accounting: loading or unloading the atlas does not change
    // its reference count, and it can outlive the atlas's own materials.
    copy->mFromAtlas = false;
    return copy;
}

// Adds no reference: a caller that keeps the material has to retain it. A null or empty name gives
// null.
Material* Material::get(const char* name) {
    if (!name || !name[0]) return nullptr;
    Lock lock(gMaterialsLock);
    return findWithPng(name);
}

// Ends the material's life: it leaves the registry, is detached from Lua and is deleted, whatever
// its reference count. The name search gives the position, and comparing pointers makes sure that
// the entry is this object and not another of that name.
void Material::remove(Material* material) {
    if (!material) return;
    Lock lock(gMaterialsLock);
    const uint32_t index = lowerBound(material->getName());
    if (index >= gMaterials.size() || gMaterials[index] != material)
        KIV_LOG_ERROR("Fail to remove material from list! Material with name '%s' not found!\n",
                      material->getName());
    else
        gMaterials.remove(index, true);
    gFullNotice.room();
    luaKiv::detachObject(material);
    delete material;
}

// Atlases

bool Material::loadAtlas(const char* name, const char* folder, int storage) {
    if (gAtlasHook && gAtlasHook(name, folder, storage, true)) return true;
    if (!name || !folder) return false;
    if (Texture* loaded = Texture::get(name)) {
        // The atlas is already loaded, so nothing is read again. Each of its materials and the
        // texture gain one reference, which one later unloadAtlas takes back.
        Lock lock(gMaterialsLock);
        for (Material* material : gMaterials)
            if (material->mFromAtlas && material->mTexture == loaded) material->retain();
        loaded->retain();
        countAtlasLoad(loaded);
        return true;
    }
    // Its texture and at least one frame's material: at a cap nothing is decoded.
    if (!hasRoom(name, true)) return false;
    const int generation = app::getGeneration();
    TextureLoader* loader = TextureLoader::loadFromFolder(name, folder, storage);
    if (app::getGeneration() != generation) {
        if (loader) loader->release();
        return false;
    }
    if (!loader || loader->getError() != TextureLoader::leOK) {
        sendAtlasError(aeTextureLoad, name);
        if (!loader || loader->getError() != TextureLoader::leNotEnoughMemory)
            KIV_LOG_ERROR("Couldn't load atlas texture with name '%s'. Error is '%s'.\n", name,
                          loader ? TextureLoader::getErrorText(loader->getError()) : "null");
        if (loader) loader->release();
        return false;
    }
    // Read now because the loader is released before these values are used.
    const bool is2x = loader->is2x();
    const int imageWidth = loader->getWidth(), imageHeight = loader->getHeight();
    Texture* texture = Texture::createFromLoader(loader, name);
    loader->release();
    if (app::getGeneration() != generation) {
        if (texture) texture->release();
        return false;
    }
    if (!texture || texture->getError() != Texture::teOK) {
        char text[256];
        std::snprintf(text, sizeof(text), "%s, err:%d, sz:%dx%d", name, texture ? texture->getError() : -1,
                      imageWidth, imageHeight);
        sendAtlasError(aeTextureCreate, text);
        if (!texture || texture->getError() != Texture::teNotEnoughMemory)
            KIV_LOG_ERROR("Couldn't create atlas texture with name %s from data. Error is '%s'.\n", name,
                          texture ? Texture::getErrorText(texture->getError()) : "null");
        if (texture) texture->release();
        return false;
    }
    SimpleString<512> path;
    plistPath(name, folder, is2x, path);
    // The document is owned here from now on, so each way out below has to release it.
    plist::Element* root = tools::loadPlistFromFile(path, storage);
    if (!root) {
        sendAtlasError(aeInfoLoad, path);
        texture->release();
        KIV_LOG_ERROR("Couldn't load atlas info at path: %s\n", path.c_str());
        return false;
    }
    if (app::getGeneration() != generation) {
        plist::Element::release(root);
        texture->release();
        return false;
    }
    atlas_info::Info info;
    if (!atlas_info::read(plist::Elem(root), info)) {
        sendAtlasError(aeInfoFormat, name);
        texture->release();
        plist::Element::release(root);
        KIV_LOG_ERROR("Plist info file for atlas '%s' has wrong format!\n", name);
        return false;
    }
    // Offsets in the doubled image's document are halved: 6 becomes 3. The rectangles need no such
    // step, since they are divided by a size in the same pixels.
    const float scale = is2x ? 0.5f : 1.0f;
    // The frames' errors are sent after the materials' lock is released: receivers look materials up.
    std::vector<AtlasError> errors;
    auto addError = [&errors](uint32_t code, const char* text) {
        // The text is copied, cut to fit, because frame keys point into the document, which is
        // released before the errors are sent.
        errors.push_back({code, SimpleString<128>()});
        errors.back().text.assignTruncated(text);
    };
    {
        Lock lock(gMaterialsLock);
        for (const atlas_info::Frame& frame : info.frames) {
            if (frame.nameTooLong) {
                addError(aeNameTooLong, frame.key);
                KIV_LOG_ERROR("Material name '%s' in atlas '%s' is too long!\n", frame.key, name);
                continue;
            }
            // The reference from creation belongs to this load and is given back by unloadAtlas.
            // If two frames share a name, the second gets the same material and overwrites its
            // rectangle.
            Material* material = create(texture, frame.name, nullptr);
            // A name held by another texture's material is not taken over.
            if (!material || material->mTexture != texture) {
                addError(aeMaterialCreate, frame.name);
                continue;
            }
            // In an atlas 1024 wide, a frame at x 256 with width 128 runs from 0.25 to 0.375.
            material->mTexCoordX1 = float(frame.x) / float(info.width);
            material->mTexCoordY1 = float(frame.y) / float(info.height);
            material->mTexCoordX2 = material->mTexCoordX1 + float(frame.w) / float(info.width);
            material->mTexCoordY2 = material->mTexCoordY1 + float(frame.h) / float(info.height);
            material->mTexOffsetX = frame.offsetX * scale;
            material->mTexOffsetY = frame.offsetY * scale;
            material->mFromAtlas = true;
        }
        // The texture is not released on this path: its creation reference is the one that this
        // load holds.
        countAtlasLoad(texture);
    }
    // Only now is the document no longer needed, as the loop above still read the frame keys.
    plist::Element::release(root);
    for (AtlasError& error : errors)
        resource_loader::sendEvent(EVENT_ATLAS_LOAD_ERROR, &error, sizeof(error));
    // Frames that failed do not fail the atlas; they are reported through the events alone.
    return true;
}

bool Material::unloadAtlas(const char* name) {
    Texture* texture = Texture::get(name);
    // When the hook handles the unload and no texture of that name is registered, the work is
    // done. If there is one, the error is logged and the normal unload goes on.
    if (gAtlasHook && gAtlasHook(name, nullptr, 7, false)) {
        if (!texture) return true;
        KIV_LOG_ERROR("unloadAtlas() ERROR: texture from 8k atlas.\n");
    }
    if (!texture) {
        KIV_LOG_WARNING("Couldn't find atlas for unload with name %s\n", name ? name : "null");
        return false;
    }
    Lock lock(gMaterialsLock);
    // A plain texture, or an atlas unloaded as often as it was loaded, is still someone's.
    if (!uncountAtlasLoad(texture)) {
        KIV_LOG_WARNING("Couldn't unload '%s': no load of it as an atlas is left\n", name);
        return false;
    }
    bool destroyedOne = false;
    for (uint32_t i = 0; i < gMaterials.size(); ++i) {
        Material* material = gMaterials[i];
        // Clones and other materials on the same texture are passed over, as no atlas load holds a
        // reference to them.
        if (!material->mFromAtlas || material->mTexture != texture) continue;
        const uint32_t before = gMaterials.size();
        material->release();
        // A release that destroys the material also takes it off this list, and the next one moves
        // into its place, so the index steps back. At 0 the unsigned index wraps and the loop's
        // increment brings it to 0 again.
        if (gMaterials.size() < before) {
            destroyedOne = true;
            --i;
        }
    }
    // Once materials have been destroyed, the one reference expected is this load's own. More
    // means that something still uses the texture, so the materials left on it are listed.
    if (destroyedOne && texture->getRefCount() != 1)
        for (Material* material : gMaterials)
            if (material->mTexture == texture)
                KIV_LOG_ERROR("After atlas '%s' unloading left material '%s' with reference on it\n",
                              texture->getName(), material->getName());
    // Gives back the texture reference that the matching loadAtlas kept.
    texture->release();
    return true;
}

// Object

Material::Material(const char* name, Texture* texture, Texture* texture2)
    : mName(name), mTexture(texture), mTexture2(texture2) {
    // The material owns a reference to each texture, which the destructor gives back.
    mTexture->retain();
    if (mTexture2) mTexture2->retain();
}

Material::~Material() {
    safeRelease(mAttachment);
    safeRelease(mTexture);
    safeRelease(mTexture2);
}

// Leads to remove, which deletes the object, so nothing may touch it afterwards.
void Material::destroy() {
    remove(this);
}

// The width of the material's rectangle, not of the whole texture: 0.25 to 0.375 of 1024 gives
// 128. Fractions are cut off.
unsigned Material::getWidth() const {
    return toPixels((mTexCoordX2 - mTexCoordX1) * float(mTexture->getWidth()));
}

unsigned Material::getHeight() const {
    return toPixels((mTexCoordY2 - mTexCoordY1) * float(mTexture->getHeight()));
}

void Material::setAttachment(RefCount* attachment) {
    // Needed for more than speed: if this material held the last reference, releasing first would
    // destroy the object that is about to be retained.
    if (attachment == mAttachment) return;
    if (mAttachment) mAttachment->release();
    mAttachment = attachment;
    if (mAttachment) mAttachment->retain();
}

// Uses up one counted script reference and says whether there was one; the count is not taken
// below 0 here.
bool Material::takeScriptRef() {
    if (mScriptRefs <= 0) return false;
    --mScriptRefs;
    return true;
}
