// The OpenAL back end of the sound manager: the default device and one context, made current for
// the whole process.
#pragma once

#include "native/media/sound/soundmanager.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

class SoundManagerOpenAL : public SoundManager {
public:
    SoundManagerOpenAL() = default;
    ~SoundManagerOpenAL() override;
    bool _init() override;
    unsigned getAPI() const override { return apiOpenAL; }
    bool isValid() const override { return mDevice && mContext; }
    SoundSource* _createSource(SoundBuffer* buffer) override;
    SoundBuffer* _createBuffer(const char* name, SoundLoader* loader) override;
    void setActive(bool active) override;

    bool initImpl();

private:
    ALCdevice_struct* mDevice = nullptr;
    ALCcontext_struct* mContext = nullptr;
    bool mInitFailed = false;
};
