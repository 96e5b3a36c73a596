// Collects what the log writes to its debugger output while it lives. Each capture starts with
// every log site's window empty. A line a site held counts as its own message: by its text,
// formatted from the format and arguments the log tells; a held report as its site's last written
// report.
#pragma once

#include <cstdarg>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // What was written, the held-lines counts included (every held count is written first).
    std::string text() const;
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    // Occurrences in what was written, and in the lines the sites held.
    size_t countOf(const std::string& part) const;
    // Lines the sites held since the capture began or was cleared.
    size_t heldLines() const;
    void clear();

private:
    // Held lines one after another with one text: a run of them. Their texts lie in mHeldText, a
    // zero byte after each, so that no part is found across two.
    struct Held {
        size_t at = 0;
        size_t length = 0;
        size_t count = 0;
    };
    static void sink(const char* text);
    static void site(const char* name, const char* heldFormat, va_list heldArgs);
    void take(const char* text);
    void hold(const std::string& like);
    mutable std::mutex mMutex;
    std::string mText;
    std::string mHeldText;
    std::vector<Held> mHeld;
    std::map<std::string, std::string> mLastLine;    // by site name, kept over clear()
    std::map<std::thread::id, std::string> mWriting; // the site each thread's texts belong to
    LogCapture* mOuter;
};

} // namespace test
