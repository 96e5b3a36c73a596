// Records the engine assertions raised while it lives, instead of stopping the program.
// Assertions raised outside a capture fail the running test.
#pragma once

#include <string>
#include <vector>

namespace test {

struct RaisedAssert {
    std::string file;
    int line;
    std::string expression;
    bool fatal;
};

class AssertCapture {
public:
    AssertCapture();
    ~AssertCapture();
    AssertCapture(const AssertCapture&) = delete;
    AssertCapture& operator=(const AssertCapture&) = delete;

    const std::vector<RaisedAssert>& raised() const { return mRaised; }
    std::vector<std::string> expressions() const;
    bool has(const std::string& expression) const;
    size_t count() const { return mRaised.size(); }
    void clear() { mRaised.clear(); }

private:
    static void observe(const char* file, int line, const char* expression, bool fatal);
    std::vector<RaisedAssert> mRaised;
    AssertCapture* mOuter;
};

// Installs the observer that fails a test on an uncaptured fatal assertion (done by the test main).
void installUncapturedAssertGuard();

} // namespace test
