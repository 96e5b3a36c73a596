// The JPG texture loader: refuses every JPEG file: this platform has no JPEG decoder.
#pragma once

#include "native/graphics/textureloader.h"

class JPGTextureLoader : public TextureLoader {
public:
    int getType() const override { return ltJPG; }
    void readData(const void* data, uint32_t size) override;
};
