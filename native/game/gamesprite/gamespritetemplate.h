// Game sprite templates: named recipes of a visual effect (pictures as materials or frame
// storages, a layer, sprite and game sprite flags, a queue and effect prototypes) in one registry
// sorted by name. Each obtain picks one picture at random and clones the effects.
#pragma once

#include "native/game/gamesprite/gamesprite.h"
#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"

#include <cstdint>

class Material;

constexpr unsigned kMaxTemplateEntries = 12;
constexpr unsigned kMaxTemplateNameLength = 31;
// Templates held at once: content names a few hundred effects; each new one is inserted into a
// sorted list, so their number bounds that work.
constexpr unsigned kMaxTemplates = 1024;

class GameSpriteTemplate {
public:
    // Null after a log line for an empty, too long or taken name, or when kMaxTemplates are held.
    static GameSpriteTemplate* create(const char* name, int16_t layer, uint8_t gameSpriteFlags, int queue);
    static GameSpriteTemplate* get(const char* name);
    static int indexOf(const char* name); // -1 when absent
    static void remove(GameSpriteTemplate* recipe);
    static void removeByName(const char* name);
    static void removeAll();
    static void init() {}
    static void shutdown() { removeAll(); }
    static int getCount();

    virtual ~GameSpriteTemplate();

    const char* getName() const { return mName.c_str(); }
    // All or nothing; false after a log line.
    bool addMaterial(Material* material);
    bool addMaterials(Material** materials, unsigned count);
    bool addAnimFrame(int storageId);
    bool addAnimFrames(const int* storageIds, unsigned count);
    // Owned once accepted. Refused (logged) beyond kMaxTemplateEntries, or when the effects of all
    // the prototypes' trees would pass kMaxAffectorTreeSize: each particle copies all of them.
    bool addAffector(GameSprite::Affector* affector);
    bool addAffectors(GameSprite::Affector** affectors, unsigned count);
    void setAnimFrameRate(int rate) { mFrameRate = rate; }
    void setSpriteFlags(int flags) { mSpriteFlags = uint16_t(flags); }
    void setQueue(int queue) { mQueue = queue; }
    GameSprite* obtain(); // null without a picture, when its queue is full or a sprite cannot be made

private:
    GameSpriteTemplate(const char* name, int16_t layer, uint8_t gameSpriteFlags, int queue);

    SimpleString<kMaxTemplateNameLength + 1> mName;
    SimpleArray<Material*, kMaxTemplateEntries> mMaterials;
    SimpleArray<int, kMaxTemplateEntries> mAnimFrames;
    int32_t mFrameRate = -1;
    int16_t mLayer;
    uint8_t mGameSpriteFlags;
    uint16_t mSpriteFlags = 0;
    int32_t mQueue;
    SimpleArray<GameSprite::Affector*, kMaxTemplateEntries> mAffectors;
};
