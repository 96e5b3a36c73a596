/*
 * Passes the log's texts and held lines to the innermost living LogCapture. Captures nest through
 * mOuter, so they must be destroyed in reverse order of creation. Written text arrives by sink and
 * take, held lines by site and hold, and the queries read both after making the log write its
 * pending counts.
 */
#include "tests/support/log_capture.h"

#include "native/core/log.h"

#include <cstdio>
#include <string_view>

namespace test {
namespace {
LogCapture* gActive = nullptr;
}

LogCapture::LogCapture() : mOuter(gActive) {
    // Counts held before this capture go to the one before it.
    kiv_log_restartSites();
    gActive = this;
    kiv_log_setDebugOutput(&LogCapture::sink);
    kiv_log_setSiteSink(&LogCapture::site);
}

LogCapture::~LogCapture() {
    // Runs while gActive is still this capture, so its pending counts don't land in the outer one.
    kiv_log_restartSites();
    gActive = mOuter;
    kiv_log_setDebugOutput(mOuter ? &LogCapture::sink : nullptr);
    kiv_log_setSiteSink(mOuter ? &LogCapture::site : nullptr);
}

void LogCapture::sink(const char* text) {
    if (gActive) gActive->take(text);
}

void LogCapture::site(const char* name, const char* heldFormat, va_list heldArgs) {
    if (!gActive) return;
    std::lock_guard<std::mutex> lock(gActive->mMutex);
    if (!name || !heldFormat) {
        // The texts of a written line follow (none of a site's for a held-lines count).
        std::string& writing = gActive->mWriting[std::this_thread::get_id()];
        writing = name ? name : "";
        // A line may come in several pieces, which take appends, so the previous one is dropped
        // here.
        if (!writing.empty()) gActive->mLastLine[writing].clear();
        return;
    }
    // An empty format stands for a held report: the site's last written text is counted again.
    if (!*heldFormat) {
        gActive->hold(gActive->mLastLine[name]);
        return;
    }
    va_list args;
    va_copy(args, heldArgs);
    // Measures first, then formats; each pass uses up its va_list and needs its own copy.
    const int length = vsnprintf(nullptr, 0, heldFormat, args);
    va_end(args);
    std::string like(length > 0 ? size_t(length) : 0, '\0');
    va_copy(args, heldArgs);
    vsnprintf(like.data(), like.size() + 1, heldFormat, args);
    va_end(args);
    gActive->hold(like);
}

void LogCapture::hold(const std::string& like) {
    if (!mHeld.empty()) {
        Held& last = mHeld.back();
        // Only the latest run is compared: A, A, B, A gives runs of 2, 1 and 1.
        if (mHeldText.compare(last.at, last.length, like) == 0 && last.length == like.size()) {
            ++last.count;
            return;
        }
    }
    mHeld.push_back(Held{mHeldText.size(), like.size(), 1});
    mHeldText += like;
    mHeldText += '\0';
}

void LogCapture::take(const char* text) {
    std::lock_guard<std::mutex> lock(mMutex);
    mText += text;
    const std::string& writing = mWriting[std::this_thread::get_id()];
    if (!writing.empty()) mLastLine[writing] += text;
}

std::string LogCapture::text() const {
    // Must come before the lock: the counts written here return through take, which locks mMutex
    // too.
    kiv_log_restartSites();
    std::lock_guard<std::mutex> lock(mMutex);
    return mText;
}

size_t LogCapture::countOf(const std::string& part) const {
    std::string all = text();
    std::lock_guard<std::mutex> lock(mMutex);
    const auto occurrences = [&part](std::string_view in) {
        size_t n = 0;
        for (size_t at = in.find(part); at != std::string::npos; at = in.find(part, at + part.size()))
            ++n;
        return n;
    };
    size_t n = occurrences(all);
    // A run of 3 lines holding the part twice adds 6.
    for (const Held& held : mHeld)
        n += held.count * occurrences(std::string_view(mHeldText).substr(held.at, held.length));
    return n;
}

size_t LogCapture::heldLines() const {
    kiv_log_restartSites();
    std::lock_guard<std::mutex> lock(mMutex);
    size_t n = 0;
    for (const Held& held : mHeld)
        n += held.count;
    return n;
}

void LogCapture::clear() {
    kiv_log_restartSites();
    std::lock_guard<std::mutex> lock(mMutex);
    mText.clear();
    mHeldText.clear();
    mHeld.clear();
}

} // namespace test
