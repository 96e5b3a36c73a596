// The loading window over the main window while the engine starts: a "Loading" label with
// animated dots or a percentage. Also the "Please wait..." box, which blocks input while shown.
// The engine draws both from the state below.
#pragma once

namespace kiv_win32 {

struct ChildBox {
    bool exists;
    int x, y, width, height; // client pixels of the main window
};

void showLoadingWindow();
void closeLoadingWindow();
void setLoadingProgress(int progress); // hundredths of a percent, 0..10000
void updateLoadingAnimation(float dt); // seconds
void refreshLoadingLabel();
void showWaitBox(bool show); // showing closes the text field first
bool isWaitBoxShown();
// Re-places the label and the wait box for a new client size.
void placeLoadingWindows(int width, int height);

ChildBox getLoadingLabel();
const char* getLoadingLabelText();
ChildBox getWaitBox();
const char* getWaitBoxText();

void _resetLoadingWindow(); // back to the state at start (tests)

} // namespace kiv_win32
