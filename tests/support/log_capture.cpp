#include "tests/support/log_capture.h"

#include "native/core/log.h"

namespace test {
namespace {
LogCapture* gActive = nullptr;
}

LogCapture::LogCapture() : mOuter(gActive) {
    gActive = this;
    kiv_log_setDebugOutput(&LogCapture::sink);
}

LogCapture::~LogCapture() {
    gActive = mOuter;
    kiv_log_setDebugOutput(mOuter ? &LogCapture::sink : nullptr);
}

void LogCapture::sink(const char* text) {
    if (!gActive) return;
    std::lock_guard<std::mutex> lock(gActive->mMutex);
    gActive->mText += text;
}

std::string LogCapture::text() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mText;
}

size_t LogCapture::countOf(const std::string& part) const {
    std::string all = text();
    size_t n = 0;
    for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size()))
        ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mText.clear();
}

} // namespace test
