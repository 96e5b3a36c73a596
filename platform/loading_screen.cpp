/*
 * Keeps a set of screen-space sprites in step with the loading window's label and wait box and
 * with the open text field. Each call of updateLoadingScreen reads their current state afresh,
 * then creates, moves or drops the matching sprites, so nothing has to announce a change. All
 * sprites and materials live in one shared record, gScreen, where a null sprite stands for a part
 * that is not on screen. The first update that finds a renderer also registers for the shutdown
 * event, whose callback runs clearLoadingScreen and returns the record to its initial state.
 */
#include "platform/loading_screen.h"

#include "native/core/event.h"
#include "native/core/file.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/sprite_tools.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/text/kiv_freetype.h"
#include "platform/controls/kiv_text_field.h"
#include "platform/loading_window.h"

#include <climits>
#include <string>

namespace kiv_win32 {
namespace {

// The layers stack from the splash at the back to the wait box and its text in front, so a wait
// box covers an open field. The selection shares the field text's layer.
constexpr int kSplashLayer = INT_MAX - 6;
constexpr int kFieldLayer = INT_MAX - 5;
constexpr int kFieldTextLayer = INT_MAX - 4;
constexpr int kLabelLayer = INT_MAX - 4;
constexpr int kCaretLayer = INT_MAX - 3;
constexpr int kWaitLayer = INT_MAX - 2;
constexpr int kWaitTextLayer = INT_MAX - 1;
constexpr const char* kFont = "Bender";
constexpr const char* kSplashFile = "splash.png";

// One text sprite, made again only when its text or look changes.
struct TextSlot {
    Sprite* sprite = nullptr;
    // Everything the sprite was rendered from. It is kept after a failed render too, so that the
    // wait applies to that same text only.
    std::string key;
    int waitFrames = 0; // after a failed render (no font yet): frames until the next try
};
constexpr int kRetryFrames = 60;

struct Screen {
    Material* white = nullptr;
    Material* splashMaterial = nullptr;
    bool splashTried = false;
    Sprite* splash = nullptr;
    TextSlot label, waitText, fieldText;
    Sprite* waitBox = nullptr;
    Sprite* fieldBox = nullptr;
    Sprite* selection = nullptr;
    Sprite* caret = nullptr;
    bool listening = false;
};
Screen gScreen;

void onShutdown(uint8_t, void*) {
    clearLoadingScreen();
}

// Takes the pointer by reference so the caller's field becomes null, which makes the next update
// create the sprite anew. It is also called on fields that are already null.
void drop(Sprite*& sprite) {
    Sprite::remove(sprite);
    sprite = nullptr;
}

void drop(TextSlot& slot) {
    drop(slot.sprite);
    slot.key.clear();
}

// Made on first use from a single white pixel, which each box then tints with its own colour. A
// failure leaves the field null, so the next call tries again.
Material* whiteMaterial() {
    if (!gScreen.white) {
        Texture* texture = Texture::create(Texture::tfRGBA8888, 1, 1, 0xFFFFFFFFu, nullptr);
        if (texture && texture->getError() == Texture::teOK)
            gScreen.white = Material::create(texture, nullptr, nullptr);
        if (texture) texture->release();
    }
    return gScreen.white;
}

// A plain box of one colour in client pixels; dropped when show is false.
void box(Sprite*& sprite, bool show, int layer, float x, float y, float w, float h, uint32_t argb,
         float scale) {
    if (!show || !whiteMaterial()) {
        drop(sprite);
        return;
    }
    if (!sprite) {
        sprite = Sprite::create(gScreen.white, layer);
        sprite->addFlag(sfScreenSpace);
    }
    // Client pixels become screen units by dividing by the content scale: x = 300 at scale 2 is
    // placed at 150.
    sprite->setPosition(glm::vec2(x, y) / scale);
    sprite->setSize(glm::vec2(w, h) / scale);
    sprite->setColorARGB(argb);
}

// A text sprite in the font at client pixels (x, y), anchored by the flags.
void text(TextSlot& slot, bool show, const char* value, int layer, float x, float y, const char* font,
          int fontSize, uint32_t argb, uint8_t anchors, float scale) {
    if (!show || !value || !value[0]) {
        drop(slot);
        return;
    }
    // Position and scale are not part of the key, so moving a text only places the sprite again
    // and does not render it again.
    const std::string key =
        std::string(value) + '\n' + font + '\n' + std::to_string(fontSize) + '\n' + std::to_string(argb);
    if (!slot.sprite || key != slot.key) {
        // After a failure the next 60 calls with the same key only count down, and the 61st
        // renders again. A changed text, or one hidden in between (its key was cleared), is tried
        // at once.
        if (!slot.sprite && slot.waitFrames > 0 && key == slot.key) {
            --slot.waitFrames;
            return;
        }
        drop(slot);
        slot.key = key;
        slot.sprite = tools::createText(value, 0, layer, glm::vec2(0.0f), sfScreenSpace, font, fontSize, argb,
                                        0, 0, false);
        if (!slot.sprite) {
            slot.waitFrames = kRetryFrames; // no font yet: tried again a while later
            return;
        }
    }
    tools::placeSprite(slot.sprite, glm::vec2(x, y) / scale, anchors);
}

void updateSplash(bool show, const glm::vec2& screen) {
    if (!show) {
        drop(gScreen.splash);
        return;
    }
    // Set before the lookup, so a missing or unusable file costs one attempt and not one per
    // frame; clearLoadingScreen allows another.
    if (!gScreen.splashTried) {
        gScreen.splashTried = true;
        if (file::isExists(file::stData, kSplashFile))
            gScreen.splashMaterial = Material::create(kSplashFile, "", file::stData);
    }
    if (!gScreen.splashMaterial) return;
    if (!gScreen.splash) {
        gScreen.splash = Sprite::create(gScreen.splashMaterial, kSplashLayer);
        gScreen.splash->addFlag(sfScreenSpace);
    }
    gScreen.splash->setCenterPosition(screen * 0.5f);
}

// UTF-16 units of a UTF-8 text.
int utf16Length(const char* text) {
    int units = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // Continuation bytes add nothing, and a four-byte character counts as a surrogate pair:
        // bytes 61, C3 A9, F0 9F 98 80 give 1 + 1 + 2 = 4 units.
        if ((*p & 0xC0) == 0x80) continue;
        units += *p >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The font the field was opened with, or the screen's own while no font of that name is loaded.
const char* fieldFont() {
    const char* asked = kiv_text_field::getFontName();
    return asked[0] && kiv_freetype::getFontPath(asked) ? asked : kFont;
}

void updateField(float scale) {
    const bool open = kiv_text_field::isOpen();
    const SDL_Rect r = open ? kiv_text_field::getRect() : SDL_Rect{};
    box(gScreen.fieldBox, open, kFieldLayer, float(r.x), float(r.y), float(r.w), float(r.h), 0xF0FFFFFFu,
        scale);
    const char* shown = open ? kiv_text_field::getDisplayText() : "";
    // While the field is empty its holder text is drawn in grey, but it counts as zero units and
    // zero width, so the caret stays at the start.
    const bool empty = !shown || !shown[0];
    const char* value = empty && open ? kiv_text_field::getHolder() : shown;
    const uint32_t color = empty ? 0xFF808080u : uint32_t(kiv_text_field::getTextColor()) | 0xFF000000u;
    const int fontSize = open ? kiv_text_field::getFontHeight() : 0;
    const bool centred = open && kiv_text_field::isCentered();
    const float tx = centred ? float(r.x) + float(r.w) / 2 : float(r.x) + 4.0f;
    const float ty = float(r.y) + float(r.h) / 2;
    text(gScreen.fieldText, open, value, kFieldTextLayer, tx, ty, fieldFont(), fontSize, color,
         uint8_t(tools::afCentreY | (centred ? tools::afCentreX : 0)), scale);
    // Selection and caret spread over the shown text in proportion to its UTF-16 units.
    const Sprite* t = gScreen.fieldText.sprite;
    // Read after text() has placed the sprite, and multiplied back into client pixels because
    // box() divides again. Without a sprite the caret falls back to the text's anchor point.
    const float left = t ? t->getPosition().x * scale : tx;
    const float width = t && !empty ? t->getSize().x * scale : 0.0f;
    const int units = empty ? 0 : utf16Length(shown);
    int start = 0, end = 0;
    if (open) kiv_text_field::getSelection(&start, &end);
    // With left 100, width 80 and 4 units, unit 1 lies at 120 and unit 3 at 160, so selecting 1 to
    // 3 gives a box 40 wide. The check on units avoids dividing by zero.
    const auto at = [&](int unit) { return units > 0 ? left + width * float(unit) / float(units) : left; };
    const float lineTop = float(r.y) + float(r.h - fontSize) / 2;
    box(gScreen.selection, open && end > start, kFieldTextLayer, at(start), lineTop, at(end) - at(start),
        float(fontSize), 0x803399FFu, scale);
    box(gScreen.caret, open && end == start, kCaretLayer, at(open ? kiv_text_field::getCaret() : 0), lineTop,
        2.0f, float(fontSize), 0xFF000000u, scale);
}

} // namespace

void updateLoadingScreen() {
    Render* render = Render::getInstance();
    // Without a renderer nothing is touched, and the registration below waits for a later call.
    if (!render) return;
    if (!gScreen.listening) {
        event::registerCallback(EVENT_APP_SHUTDOWN, &onShutdown);
        gScreen.listening = true;
    }
    const float scale = render->getContentScale();
    const ChildBox label = getLoadingLabel();
    updateSplash(label.exists, render->getScreenSize());
    text(gScreen.label, label.exists, getLoadingLabelText(), kLabelLayer, float(label.x),
         float(label.y) + label.height / 2.0f, kFont, 20, 0xFFFFFFFFu, tools::afCentreY, scale);
    const ChildBox wait = getWaitBox();
    box(gScreen.waitBox, wait.exists, kWaitLayer, float(wait.x), float(wait.y), float(wait.width),
        float(wait.height), 0xE0202020u, scale);
    text(gScreen.waitText, wait.exists, getWaitBoxText(), kWaitTextLayer, wait.x + wait.width / 2.0f,
         wait.y + wait.height / 2.0f, kFont, 20, 0xFFFFFFFFu, tools::afCentreX | tools::afCentreY, scale);
    updateField(scale);
}

void clearLoadingScreen() {
    if (gScreen.listening) event::unregisterCallback(EVENT_APP_SHUTDOWN, &onShutdown);
    // Sprites go before the materials they were created with.
    for (Sprite** sprite :
         {&gScreen.splash, &gScreen.waitBox, &gScreen.fieldBox, &gScreen.selection, &gScreen.caret})
        drop(*sprite);
    for (TextSlot* slot : {&gScreen.label, &gScreen.waitText, &gScreen.fieldText})
        drop(*slot);
    safeRelease(gScreen.white);
    safeRelease(gScreen.splashMaterial);
    // Also resets the listening and splashTried flags, so a later update starts from scratch and
    // registers again.
    gScreen = Screen{};
}

} // namespace kiv_win32
