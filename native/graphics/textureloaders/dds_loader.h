// The DDS texture loader: reads DirectDraw Surface files: 32-bit pixels or DXT1, DXT3 and DXT5 blocks.
#pragma once

#include "native/graphics/textureloader.h"

class DDSTextureLoader : public TextureLoader {
public:
    int getType() const override { return ltDDS; }
    void readData(const void* data, uint32_t size) override;
};
