/*
 * Counts down a shake time and hands the renderer a new random offset whenever the countdown
 * enters another step. The vary queue joined in init calls update, which spends the time that
 * start loaded and calls stop once it runs out.
 */
#include "native/game/shaker/shaker.h"

#include "native/core/assert.h"
#include "native/core/vary.h"
#include "native/graphics/render.h"
#include "native/math/random.h"

#include <algorithm>
#include <cmath>

namespace shaker {
namespace {

float gRemaining = 0.0f;
float gStep = 0.0f;
float gAmplitude = 0.0f;
float gFade = 0.0f;

void setOffset(const glm::vec2& offset, bool shaking) {
    if (Render* render = Render::getInstance()) {
        render->setShakeOffset(offset);
        render->setShaking(shaking);
    }
}

} // namespace

void init(int queueIndex) {
    // Called again, it moves to the queue: the handler is never there twice.
    vary::removeVaryHandler(&update);
    vary::addVaryHandler(&update, queueIndex);
}

void shutdown() {
    stop();
    vary::removeVaryHandler(&update);
}

void start(float time, float step, float amplitude, float fadeTime) {
    if (!KIV_ASSERT_MSG(time > 0 && step > 0 && amplitude > 0, "time > 0 && step > 0 && amplitude > 0"))
        return;
    // A running shake ignores an equal or weaker one. A stronger one adds its time to the rest:
    // 0.5 left plus 1 gives 1.5.
    if (isShaking() && amplitude <= gAmplitude) return;
    gRemaining += time;
    gStep = step;
    gAmplitude = amplitude;
    gFade = fadeTime;
    if (Render* render = Render::getInstance()) render->setShaking(true);
}

void stop() {
    gRemaining = gStep = gAmplitude = gFade = 0.0f;
    setOffset(glm::vec2(0.0f), false);
}

bool isShaking() {
    return gRemaining > 0.0f;
}

void update(float dt) {
    if (!(gRemaining > 0.0f && gStep > 0.0f && gAmplitude > 0.0f)) return;
    // With a fade time of 0.5 and 0.25 left, offsets are scaled by 0.5.
    const float k = gFade > 0.0f ? std::min(1.0f, gRemaining / gFade) : 1.0f;
    // Whole steps as floats: a ratio past the int range must not be converted.
    const float before = std::trunc(gRemaining / gStep);
    gRemaining -= dt;
    // With a step of 0.25, going from 1.0 to 0.875 changes the count from 4 to 3 and moves the
    // offset; going on to 0.75 keeps 3 and the old offset.
    const float after = std::trunc(gRemaining / gStep);
    if (after != before) {
        const float r1 = math::random01();
        const float r2 = math::random01();
        setOffset(glm::vec2((r1 * 2 * gAmplitude - gAmplitude) * k, (r2 * 2 * gAmplitude - gAmplitude) * k),
                  true);
    }
    if (gRemaining <= 0.0f) stop();
}

} // namespace shaker
