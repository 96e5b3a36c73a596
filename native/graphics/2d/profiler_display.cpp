/*
 * Replaces one of two text sprites whenever the profiler hands over a text, and returns the height
 * of the new sprite, or 0 when nothing is shown. install sets the hook, uninstall clears it and
 * returns both displays to their first state.
 */
#include "native/graphics/2d/profiler_display.h"

#include "native/core/app_state.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/sprite_tools.h"
#include "native/tools/profiler.h"

#include <climits>

namespace profiler_display {
namespace {

Sprite* gSprites[2] = {nullptr, nullptr};
// After a text could not be rendered (no font yet), the next refreshes of that display are
// skipped before it tries again.
constexpr int kRetryRefreshes = 10;
int gSkips[2] = {0, 0};

float display(int which, const char* text, const math::Vec2& position) {
    if (which < 0 || which > 1) return 0.0f;
    // The old sprite goes before the other checks, so an empty text clears the display.
    Sprite::remove(gSprites[which]);
    gSprites[which] = nullptr;
    if (!text || !text[0] || !app::isRunning()) return 0.0f;
    if (gSkips[which] > 0) {
        --gSkips[which];
        return 0.0f;
    }
    gSprites[which] = tools::createText(text, 1024, INT_MAX, position, sfScreenSpace, "Bender", 22,
                                        0xFFFFFFFFu, 0, 0, false);
    // A failure stores 10: the next ten refreshes with a text count down to 0, and the eleventh
    // tries again.
    if (!gSprites[which]) gSkips[which] = kRetryRefreshes;
    if (gSprites[which]) gSprites[which]->setOwner(gSprites);
    return gSprites[which] ? gSprites[which]->getSize().y : 0.0f;
}

} // namespace

void install() {
    profiler::setTextDisplay(&display);
}

void uninstall() {
    profiler::setTextDisplay(nullptr);
    gSkips[0] = gSkips[1] = 0;
    for (Sprite*& sprite : gSprites) {
        Sprite::remove(sprite);
        sprite = nullptr;
    }
}

} // namespace profiler_display
