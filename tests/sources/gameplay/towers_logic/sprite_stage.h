// The recording Direct3D 9 renderer with named one-colour materials, for the towers' and
// buildings' sprites: what they create, where, on which layer and with which frames.
#pragma once

#include "native/core/event.h"
#include "native/core/file.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "tests/support/data_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

class SpriteStage {
public:
    // Starts the renderer (and the engine events, unless the caller runs them); false when it
    // does not start.
    bool start(bool events = true) {
        static const std::string data = std::string(KIV_SOURCE_DIR) + "/resources.src";
        startDataFiles(data.c_str());
        mEvents = events;
        if (events) event::init();
        mStarted = Render::init(raDirectX9);
        return mStarted;
    }
    ~SpriteStage() {
        AnimSprite::removeAllFramesStorages();
        for (Material* material : mMaterials)
            material->release();
        if (mStarted) Render::shutdown();
        if (mEvents) event::shutdown();
        file::shutdown();
        dx9::recorder::reset();
    }
    // A material of that name, w x h.
    Material* material(const std::string& name, unsigned width = 8, unsigned height = 4) {
        Texture* texture = Texture::create(Texture::tfRGBA8888, width, height, 0xFFFFFFFFu, name.c_str());
        EXPECT_NE(texture, nullptr) << name;
        if (!texture) return nullptr;
        Material* made = Material::create(texture, name.c_str(), nullptr);
        texture->release();
        if (made) mMaterials.push_back(made);
        return made;
    }
    // Materials format(first) .. format(last) of a printf format with one integer field.
    void frames(const char* format, int first, int last) {
        char name[128];
        for (int n = first; n <= last; ++n) {
            std::snprintf(name, sizeof name, format, n);
            material(name);
        }
    }
    // Sprites alive now.
    static int liveSprites() { return Sprite::getNumObtained(); }

private:
    bool mStarted = false;
    bool mEvents = false;
    std::vector<Material*> mMaterials;
};

} // namespace test
