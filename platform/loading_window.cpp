/*
 * Keeps the loading label and the wait box as plain global state that a drawing side reads through
 * the getters; no window is created here. Showing the label sets its place and text, after which
 * either the timed dots or a reported percentage rewrites the text through refreshLoadingLabel. A
 * progress report stops the dots until _resetLoadingWindow. Both boxes have fixed sizes, so a new
 * client size only moves them.
 */
#include "platform/loading_window.h"

#include "native/tools/simple_string.h"
#include "platform/controls/kiv_text_field.h"
#include "platform/kiv_window.h"

namespace kiv_win32 {
namespace {

constexpr float kDotInterval = 0.3f; // seconds per animation step
constexpr int kMaxDots = 3;
// Right and bottom are distances from the client's edges to the label's top left corner. In an 800
// by 600 client the label sits at 670, 550, which leaves 30 pixels beside it and 20 below.
constexpr int kLabelWidth = 100, kLabelHeight = 30, kLabelRight = 130, kLabelBottom = 50;
constexpr int kWaitWidth = 200, kWaitHeight = 50;

ChildBox gLabel = {};
SimpleString<32> gLabelText;
int gProgress = -1; // whole percent, -1 until the first report
float gTimer = 0;
int gDots = 0;
ChildBox gWaitBox = {};

void clientSize(int& width, int& height) {
    // Without a window both stay 0, and the label then lands at -130, -50 until
    // placeLoadingWindows brings a real size.
    width = height = 0;
    if (SDL_Window* window = kiv_window::getWindow()) SDL_GetWindowSize(window, &width, &height);
}

void placeLabel(int width, int height) {
    gLabel.x = width - kLabelRight;
    gLabel.y = height - kLabelBottom;
}

void placeWaitBox(int width, int height) {
    gWaitBox.x = (width - kWaitWidth) / 2;
    gWaitBox.y = (height - kWaitHeight) / 2;
}

} // namespace

void showLoadingWindow() {
    int width, height;
    clientSize(width, height);
    // The splash picture is drawn by the loading screen while the label exists.
    if (!gLabel.exists) {
        gLabel = {true, 0, 0, kLabelWidth, kLabelHeight};
        placeLabel(width, height);
        gLabelText = "Loading";
    }
}

void closeLoadingWindow() {
    gLabel.exists = false;
    gLabelText.clear();
}

void setLoadingProgress(int progress) {
    // The division drops the fraction: 4250 becomes 42 and the label reads "Loading 42%". The
    // value is kept even when no label exists to show it.
    gProgress = progress / 100;
    refreshLoadingLabel();
}

void updateLoadingAnimation(float dt) {
    if (!gLabel.exists || gProgress >= 0) return;
    gTimer -= dt;
    // The timer starts at 0, so the first update steps at once. The dots then run 0, 1, 2, 3 and
    // back to 0. Setting the full interval again, instead of adding it, makes a long frame count
    // as one step.
    if (gTimer <= 0) {
        gTimer = kDotInterval;
        gDots = gDots == kMaxDots ? 0 : gDots + 1;
        refreshLoadingLabel();
    }
}

void refreshLoadingLabel() {
    if (!gLabel.exists) return;
    gLabelText = "Loading";
    if (gProgress < 0)
        for (int i = 0; i < gDots; ++i)
            gLabelText.append(".");
    else
        gLabelText.appendFormatTruncated(" %d%%", gProgress);
}

void showWaitBox(bool show) {
    // Only a change of state acts, so showing a box that is already up neither moves it nor closes
    // the text field again.
    if (show && !gWaitBox.exists) {
        kiv_text_field::close();
        int width = 0, height = 0;
        if (SDL_Window* window = kiv_window::getWindow()) {
            // Centred on the outer window, frame included.
            int top = 0, left = 0, bottom = 0, right = 0;
            SDL_GetWindowSize(window, &width, &height);
            SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
            width += left + right;
            height += top + bottom;
        }
        gWaitBox = {true, 0, 0, kWaitWidth, kWaitHeight};
        placeWaitBox(width, height);
    } else if (!show && gWaitBox.exists) {
        gWaitBox.exists = false;
    }
}

bool isWaitBoxShown() {
    return gWaitBox.exists;
}

void placeLoadingWindows(int width, int height) {
    placeWaitBox(width, height);
    placeLabel(width, height);
}

ChildBox getLoadingLabel() {
    return gLabel;
}

const char* getLoadingLabelText() {
    return gLabelText.c_str();
}

ChildBox getWaitBox() {
    return gWaitBox;
}

const char* getWaitBoxText() {
    return gWaitBox.exists ? "Please wait..." : "";
}

void _resetLoadingWindow() {
    gLabel = {};
    gLabelText.clear();
    gProgress = -1;
    gTimer = 0;
    gDots = 0;
    gWaitBox = {};
}

} // namespace kiv_win32
