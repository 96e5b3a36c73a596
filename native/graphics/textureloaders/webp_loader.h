// The WEBP texture loader: decodes WebP files with libwebp to 24- or 32-bit pixels; its images are cached.
#pragma once

#include "native/graphics/textureloader.h"

class WEBPTextureLoader : public TextureLoader {
public:
    int getType() const override { return ltWEBP; }
    void readData(const void* data, uint32_t size) override;
    bool isCacheable() const override { return true; }
};
