// The black overlay a full-screen page fades through: a fade-in darkens the screen to black, a
// fade-out brightens it again. The fader runs in the root's update queue while a fade lasts and
// tells its listener which fade ended.
#pragma once

#include "native/core/vary.h"

#include <glm/vec2.hpp>

class Sprite;

class PageFader : public Vary {
public:
    enum Status { sIdle = 0, sFadeIn = 1, sFadeOut = 2 };

    class Listener {
    public:
        virtual void onFadeFinished(int finishedStatus) = 0;

    protected:
        ~Listener() = default;
    };

    static constexpr int kQueue = 9;                 // VARY_ROOT_QUEUE
    static constexpr int kOverlayLayer = 0x7FFFFFF5; // above every page
    static constexpr const char* kMaterialName = "_fade_mat_";

    explicit PageFader(Listener* listener);
    ~PageFader() override;
    PageFader(const PageFader&) = delete;
    PageFader& operator=(const PageFader&) = delete;

    bool update(float dt) override;
    void destroy() override {} // the owning page deletes the fader

    void fadeIn(float duration) { start(sFadeIn, duration); }
    void fadeOut(float duration) { start(sFadeOut, duration); }
    bool isFading() const { return mStatus != sIdle; }
    void onScreenResize(); // the overlay takes the screen's size

    // A fade in the other direction goes on from the overlay's present alpha; one in the same
    // direction keeps its share of the time done.
    void start(int status, float duration);
    void finish();

    int getStatus() const { return mStatus; }
    static glm::vec2 screenSize(); // the renderer's, (0, 0) without one
    Sprite* getOverlay() const { return mSprite; }

private:
    void makeOverlay();

    int mStatus = sIdle;
    float mDuration = 0.0f;
    float mElapsed = 0.0f;
    Sprite* mSprite = nullptr;
    Listener* mListener = nullptr;
};
