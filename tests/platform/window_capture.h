// The picture of another process's top-level window as the X server holds it (not a read-back of
// that process's GL buffers): found by the process id its window carries (_NET_WM_PID).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace platform_test {

struct WindowPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB, rows from the top
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// False when there is no display, no mapped window of that process or its image cannot be read.
bool captureWindowOf(pid_t pid, WindowPicture& out);

// Raises that process's window and gives it the input focus (a window that lost the focus to
// another one on the display counts as inactive). False when there is no such window.
bool focusWindowOf(pid_t pid);

// Takes the input focus from every window of the display. False without a display.
bool focusNoWindow();

// Unmaps that process's window, as a desktop does when it hides it. False when there is no such
// window.
bool hideWindowOf(pid_t pid);

// A press and release of the left mouse button at x, y of that process's window, sent to the
// window as X events (the pointer moves there first). False when there is no such window.
bool clickWindowOf(pid_t pid, int x, int y);

} // namespace platform_test
