/*
 * Keeps the live captures as a stack: a new one links to the one before it and becomes the target
 * of the engine's assert observer. An assertion goes to the innermost capture only. When the
 * outermost ends, the observer becomes one that fails the running test on a fatal assertion.
 */
#include "tests/support/assert_capture.h"

#include "native/core/assert.h"

#include <gtest/gtest.h>

#include <mutex>

namespace test {
namespace {
AssertCapture* gActive = nullptr;
std::mutex gMutex;

void failUncaptured(const char* file, int line, const char* expression, bool fatal) {
    if (fatal)
        ADD_FAILURE() << "uncaptured engine assertion '" << expression << "' at " << file << ":" << line;
}
} // namespace

AssertCapture::AssertCapture() : mOuter(gActive) {
    gActive = this;
    kiv_setAssertObserver(&AssertCapture::observe);
}

AssertCapture::~AssertCapture() {
    // Captures must end in the reverse order of their making, as scoped locals do, since each puts
    // back the one it found.
    gActive = mOuter;
    kiv_setAssertObserver(mOuter ? &AssertCapture::observe : &failUncaptured);
}

void AssertCapture::observe(const char* file, int line, const char* expression, bool fatal) {
    std::lock_guard<std::mutex> lock(gMutex);
    // Null texts become empty ones, as a std::string can't be built from null.
    if (gActive) gActive->mRaised.push_back({file ? file : "", line, expression ? expression : "", fatal});
}

std::vector<std::string> AssertCapture::expressions() const {
    std::vector<std::string> out;
    for (const RaisedAssert& r : mRaised)
        out.push_back(r.expression);
    return out;
}

bool AssertCapture::has(const std::string& expression) const {
    for (const RaisedAssert& r : mRaised)
        if (r.expression == expression) return true;
    return false;
}

void installUncapturedAssertGuard() {
    kiv_setAssertObserver(&failUncaptured);
}

} // namespace test
