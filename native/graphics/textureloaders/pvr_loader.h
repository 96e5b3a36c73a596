// The PVR texture loader: reads PowerVR container headers; no format they name is supported here.
#pragma once

#include "native/graphics/textureloader.h"

class PVRTextureLoader : public TextureLoader {
public:
    int getType() const override { return ltPVR; }
    void readData(const void* data, uint32_t size) override;
};
