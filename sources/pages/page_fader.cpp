/*
 * Runs a timed alpha ramp over a black full-screen sprite. start() sets the direction and time and
 * joins the update queue, update() turns elapsed time into alpha, and finish() leaves the queue
 * and calls the listener. The sprite is made by a fade that finds none and kept until the
 * destructor, so later fades reuse it. Without a sprite the timing and the listener call still
 * work.
 */
#include "sources/pages/page_fader.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/texture.h"

#include <algorithm>

namespace {

constexpr unsigned kTextureSize = 32;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint16_t kOverlayFlags = sfNearestFiltering | sfScreenSpace;

} // namespace

glm::vec2 PageFader::screenSize() {
    const Render* render = Render::getInstance();
    return render ? render->getScreenSize() : glm::vec2(0.0f, 0.0f);
}

PageFader::PageFader(Listener* listener) : mListener(listener) {}

PageFader::~PageFader() {
    Sprite::remove(mSprite);
    mSprite = nullptr;
}

// Looks the material up by name first, so faders share one; only a material created here is
// released at the end.
void PageFader::makeOverlay() {
    Material* material = Material::get(kMaterialName);
    bool created = false;
    if (!material) {
        if (!Material::hasRoom(kMaterialName, true)) return; // the cap's line said it: fades run unseen
        Texture* texture =
            Texture::create(Texture::tfRGB565, kTextureSize, kTextureSize, kOpaqueBlack, nullptr);
        if (texture) {
            material = Material::create(texture, kMaterialName, nullptr);
            texture->release(); // the material holds its own reference
            created = material != nullptr;
        }
    }
    if (!material) {
        KIV_LOG_WARNING("PageFader: no overlay material, fades run unseen\n");
        return;
    }
    mSprite = Sprite::create(material, kOverlayLayer);
    if (mSprite) {
        mSprite->setFlags(kOverlayFlags);
        mSprite->setSize(screenSize());
    }
    // The sprite keeps the material: it lives while some overlay uses it.
    if (created) material->release();
}

void PageFader::start(int status, float duration) {
    if (!KIV_REPORT(status == sFadeIn || status == sFadeOut)) return;
    if (!(duration >= 0.0f)) duration = 0.0f; // negative or NaN: at once
    if (!mSprite) makeOverlay();
    if (mStatus != sIdle) {
        // Example: a fade-in 0.5 s into 2 s has ratio 0.25. Turned into a 4 s fade-out it starts
        // at 0.75 * 4 = 3 s, so the alpha is 1 - 0.75 = 0.25, as before.
        const float ratio = mDuration > 0.0f ? std::clamp(mElapsed / mDuration, 0.0f, 1.0f) : 1.0f;
        mElapsed = status == mStatus ? ratio * duration : (1.0f - ratio) * duration;
    } else {
        mElapsed = 0.0f;
        if (!vary::add(this, kQueue))
            KIV_LOG_ERROR("PageFader: no room in queue %d, the fade ends at once\n", kQueue);
        if (mSprite) mSprite->setVisible(true);
    }
    mStatus = status;
    mDuration = duration;
    // Outside the queue nothing would move the fade on: it ends here.
    update(_getQueue() < 0 ? mDuration : 0.0f);
}

bool PageFader::update(float dt) {
    if (mStatus == sIdle) return true;
    mElapsed += dt;
    // A zero duration counts as complete, which avoids dividing by zero and lets start() finish
    // before it returns.
    const float progress = mDuration > 0.0f ? std::clamp(mElapsed / mDuration, 0.0f, 1.0f) : 1.0f;
    if (mSprite) mSprite->setAlpha(mStatus == sFadeIn ? progress : 1.0f - progress);
    if (progress >= 1.0f) finish();
    return true;
}

void PageFader::finish() {
    if (!KIV_REPORT_MSG(mStatus == sFadeIn || mStatus == sFadeOut,
                        "mStatus == sFadeIn || mStatus == sFadeOut"))
        return;
    vary::remove(this);
    if (mStatus == sFadeOut && mSprite) mSprite->setVisible(false);
    const int finished = mStatus;
    // Idle before the callback: a fade started by the listener then counts as new and joins the
    // queue again.
    mStatus = sIdle;
    if (mListener) mListener->onFadeFinished(finished);
}

void PageFader::onScreenResize() {
    if (mSprite) mSprite->setSize(screenSize());
}
