// The base border: which 2 x 2 blocks of map cells belong to the defended base, and how that is
// drawn. On a planet base every building marks its blocks and one block around them, drawn as a
// translucent filled area with an outline that fades in, holds and fades out when shown. On a
// space base the strips beside the platforms carry spawn-zone sprites and every block away from
// them belongs to the base. One visualizer exists at a time; while it exists it answers the
// map's base-cell test. Main thread only.
#pragma once

#include "native/game/gamesprite/gamesprite.h"
#include "native/math/vec.h"

#include <cstdint>
#include <vector>

class MeshSprite;
class Sprite;
class Texture;

class StarBaseBorderVisualizatorBase {
public:
    static constexpr int kBlocks = 42; // blocks per side; a block is 2 x 2 cells

    virtual ~StarBaseBorderVisualizatorBase() = default;
    virtual bool isSetupIgnored(uint32_t fillColor, uint32_t edgeColor) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void recreate() = 0;
    virtual bool isBaseCell(math::Vec2 cell) = 0;
    virtual void setAlwaysVisible(bool visible) = 0;

    // The block of a map cell; false outside the grid.
    static bool blockOf(math::Vec2 cell, int* col, int* row);
};

class StarBaseBorderVisualizator : public StarBaseBorderVisualizatorBase, public GameSprite::Listener {
public:
    static constexpr float kFillAlpha = 0.15f;
    static constexpr float kEdgeAlpha = 0.6f;
    static constexpr int kLayer = 1020;

    StarBaseBorderVisualizator();
    ~StarBaseBorderVisualizator() override;

    bool isSetupIgnored(uint32_t, uint32_t) override { return false; }
    void show() override;
    void hide() override;
    void recreate() override;
    bool isBaseCell(math::Vec2 cell) override;
    void setAlwaysVisible(bool visible) override { mAlwaysVisible = visible; }
    void onGameSpriteFinish(GameSprite* sprite) override;

    void setup(float visibleTime, uint32_t fillColor, uint32_t edgeColor);
    bool isMarked(int col, int row) const; // false outside the grid
    MeshSprite* getMeshSprite(int i) const { return mMeshSprites[i]; }
    GameSprite* getFadeSprite(int i) const { return mFadeSprites[i]; }
    unsigned getVertexCount(int i) const { return mMeshVertices[i]; }

private:
    struct Vertex {
        math::Vec2 position;
        math::Vec2 uv;
    };
    void removeFadeSprites();
    void destroyMeshes();
    bool addTriangles(const Vertex* six);
    void addBand(math::Vec2 from, math::Vec2 to, math::Vec2 shift, math::Vec2 slide, float a, float b);
    void addOutlineOf(int col, int row);
    MeshSprite* makeMeshSprite(bool fill);

    std::vector<uint8_t> mCells;
    int mWidth = kBlocks;
    int mHeight = kBlocks;
    Texture* mTexture = nullptr;
    std::vector<Vertex> mVertices;
    unsigned mCount = 0; // vertices in use
    MeshSprite* mMeshSprites[2] = {};
    GameSprite* mFadeSprites[2] = {};
    unsigned mMeshVertices[2] = {};
    uint32_t mColors[2] = {};
    float mVisibleTime = 2.0f;
    bool mAlwaysVisible = false;
};

class StarBaseBorderVisualizatorSpace : public StarBaseBorderVisualizatorBase {
public:
    static constexpr uint8_t kFar = 99;

    StarBaseBorderVisualizatorSpace();
    ~StarBaseBorderVisualizatorSpace() override;

    bool isSetupIgnored(uint32_t, uint32_t) override { return true; }
    void show() override {}
    void hide() override {}
    void recreate() override;
    bool isBaseCell(math::Vec2 cell) override;
    void setAlwaysVisible(bool visible) override { mAlwaysVisible = visible; }

    int getValue(int col, int row) const; // -1 outside the grid
    Sprite* getSpawnZoneSprite(int col, int row) const;

private:
    std::vector<uint8_t> mCellValues;
    std::vector<Sprite*> mSpawnZoneSprites;
    int mWidth = kBlocks;
    int mHeight = kBlocks;
    int mAlwaysVisible = 0;
};

namespace starbase_border {

void create(bool space); // replaces any current visualizer and answers the map's base-cell test
void destroy();
StarBaseBorderVisualizatorBase* get();
void setup(float visibleTime, uint32_t fillColor, uint32_t edgeColor);
void show();
void hide();
void recreate();
bool isBaseCell(math::Vec2 cell); // false without a visualizer
void setAlwaysVisible(bool visible);

} // namespace starbase_border
