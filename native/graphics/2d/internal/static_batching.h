// Static sprite batching: sprites that rarely change are merged into meshes drawn as mesh sprites
// with the batching shader item, six pre-placed vertices per sprite. A change only marks the
// sprite's batch dirty; dirty batches are rebuilt at the next frame begin. Main thread only.
#pragma once

class MeshSprite;
class Sprite;

namespace static_batching {

struct StaticBatch {
    bool dirty;
    MeshSprite* meshSprite; // owned
    int numSprites;
};

struct Group; // the entries of one layer that can share a batch, side by side in the order

struct SpriteInfo {
    Sprite* sprite; // not owned; the sprite holds the info
    StaticBatch* batch;
    bool included; // drawable and batchable when last checked
    SpriteInfo* next;
    SpriteInfo* prev;
    Group* group; // where the entry is kept: by the layer and batch key it was placed with
};

void init();     // empty lists; the rebuild runs on frame begin and application shutdown
void shutdown(); // every info and batch freed
SpriteInfo* addSprite(Sprite* sprite);
void removeSprite(SpriteInfo* info);
void markDirty(SpriteInfo* info);
void updateLayer(SpriteInfo* info); // the entry placed again by the sprite's new layer
void updateKey(SpriteInfo* info);   // placed again when the sprite's texture or batch flags changed
void rebuild();                     // when something is marked
bool canBatch(const Sprite& a, const Sprite& b);
int getNumBatches();
int getNumInfos();
StaticBatch* getBatch(int index); // creation order; null outside
SpriteInfo* getFirst();           // lowest layer

} // namespace static_batching
