// Animated sprites: sprites that show the frames of a frame storage one after another at a frame
// rate. A frame storage is a numbered list of materials in a global table of 2048, shared by
// every animated sprite that shows it; the storage operations are locked, the sprites are not.
#pragma once

#include "native/graphics/2d/sprite.h"

#include <vector>

constexpr int kMaxFrameStorages = 2048;

class AnimSprite : public Sprite {
public:
    using FrameStorage = std::vector<Material*>;

    static void init(); // the storages' lock
    static void shutdown();
    // The lowest free storage filled with the frames (one reference each); -1 when refused.
    static int addFramesStorage(Material** frames, int count);
    static void removeFramesStorage(int storageId); // frees the storage; other ids do nothing
    static void removeAllFramesStorages();
    // Counts the full releases: an id taken before the count changed may name another storage now.
    static uint32_t getStoragesGeneration();
    static Material* getStorageFrame(int storageId, int index); // no reference; null outside
    static int getStorageNumFrames(int storageId);              // 0 outside
    static bool areAllStoragesEmpty();
    static int getNumAnimSprites() { return msNumAnimSprites; }

    // Null (logged) for an id outside 0..2047 or an empty storage.
    static AnimSprite* create(int storageId, int layer);
    static AnimSprite* create(Material* material, int layer); // a single frame, no storage
    static void remove(AnimSprite* sprite);
    ~AnimSprite() override;

    void changeFrames(int storageId, bool force); // restarts at frame 0 on another storage
    void setFrame(int frame);                     // out of range changes nothing
    uint16_t getCurFrame() const { return uint16_t(mCurFrame); }
    uint16_t getNumFrames() const;
    int getFrameStorageId() const; // -1 without storage
    void setFrameRate(float rate) { mFrameRate = rate; }
    float getFrameRate() const { return mFrameRate; }
    float getFrameTime() const { return mFrameTime; }
    bool isFinished() const; // held on its last frame
    // Advances by dt seconds; false once, at the end, when neither looping nor holding.
    bool update(float dt);

private:
    AnimSprite(Material* material, FrameStorage* storage, int layer);
    void showFrame(int frame);

    FrameStorage* mFrameStorage;
    int16_t mCurFrame = 0;
    float mFrameTime = 0.0f;
    float mFrameRate = 32.0f;

    static int32_t msNumAnimSprites;
};
