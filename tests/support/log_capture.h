// Collects what the log writes to its debugger output while it lives.
#pragma once

#include <mutex>
#include <string>

namespace test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const;
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    size_t countOf(const std::string& part) const;
    void clear();

private:
    static void sink(const char* text);
    mutable std::mutex mMutex;
    std::string mText;
    LogCapture* mOuter;
};

} // namespace test
