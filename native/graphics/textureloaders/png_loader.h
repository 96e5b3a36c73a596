// The PNG texture loader: decodes PNG files with libpng to 24- or 32-bit pixels.
#pragma once

#include "native/graphics/textureloader.h"

class PNGTextureLoader : public TextureLoader {
public:
    int getType() const override { return ltPNG; }
    void readData(const void* data, uint32_t size) override;
};
