#include "platform/console.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <unistd.h>

namespace kiv_console {
namespace {

// Cursor home, clear the screen, drop the scroll-back.
constexpr char kClear[] = "\x1b[H\x1b[2J\x1b[3J";

} // namespace

bool clear() {
    if (!isatty(STDOUT_FILENO)) return false;
    std::fflush(stdout); // what the log wrote before stays above the cut
    const char* text = kClear;
    size_t left = sizeof(kClear) - 1;
    while (left > 0) {
        const ssize_t written = write(STDOUT_FILENO, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text += written;
        left -= size_t(written);
    }
    return true;
}

} // namespace kiv_console
