/*
 * Hands links to xdg-open as child processes and keeps their process ids until they are collected.
 * openURL filters by scheme, while sendMail builds its own mailto link; both then use startOpener.
 * Each start first collects the children that have ended, so that they do not stay behind as
 * zombies. The list of ids is a plain global without locking, so calls must not overlap between
 * threads.
 */
#include "platform/shell.h"

#include "native/core/log.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/wait.h>

extern char** environ;

namespace kiv_win32 {
namespace {

constexpr int kMaxOpeners = 16;
pid_t gOpeners[kMaxOpeners];
int gNumOpeners = 0;

bool hasScheme(const char* url, const char* scheme) {
    const size_t length = strlen(scheme);
    // A match means the url has at least that many characters, so the index stays within the
    // string. The colon makes the scheme end there: "https:" does not pass as "http".
    return strncasecmp(url, scheme, length) == 0 && url[length] == ':';
}

bool isOpenable(const char* url) {
    return hasScheme(url, "http") || hasScheme(url, "https") || hasScheme(url, "mailto");
}

void reap(bool wait) {
    int kept = 0;
    for (int i = 0; i < gNumOpeners; ++i) {
        pid_t result;
        do {
            result = waitpid(gOpeners[i], nullptr, wait ? 0 : WNOHANG);
        } while (result < 0 && errno == EINTR);
        // waitpid gives 0 only for a child that is still running under WNOHANG. Those ids are
        // moved to the front: of three openers whose second has ended, the first and third remain.
        // An ended child or an error such as ECHILD drops the id.
        if (result == 0) gOpeners[kept++] = gOpeners[i];
    }
    gNumOpeners = kept;
}

// Starts xdg-open with the one argument; 0 or the error number.
int startOpener(const char* target) {
    reap(false);
    // With 16 openers still running this blocks until all of them have ended, which empties the
    // list and leaves room for the new id.
    if (gNumOpeners == kMaxOpeners) reap(true); // a handler that never returns must not pile up
    char program[] = "xdg-open";
    // argv takes pointers to writable characters, hence the local copies of both strings.
    std::string argument(target);
    char* argv[] = {program, argument.data(), nullptr};
    // The program ignores SIGPIPE; the opener and what it starts get the default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself; errno is not the place to look.
    const int error = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error == 0) gOpeners[gNumOpeners++] = pid;
    return error;
}

// Everything but the unreserved characters as %XX: a subject or body can then neither add header
// fields ("&cc=") nor end the link ("#").
void appendEncoded(std::string& out, const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char* c = text ? text : ""; *c; ++c) {
        // Unsigned, because isalnum must not get a negative value and the shift below has to give
        // 0 to 15. "&" is 0x26 and becomes "%26"; a UTF-8 letter is written as one group per byte.
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += char(byte);
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
}

} // namespace

void openURL(const char* url) {
    if (!url || !*url) return;
    if (!isOpenable(url)) {
        KIV_LOG_WARNING("Refused to open '%s': only http, https and mailto links are opened\n", url);
        return;
    }
    if (const int error = startOpener(url))
        KIV_LOG_ERROR("Fail to open URL '%s': %s\n", url, strerror(error));
}

bool sendMail(const char* to, const char* subject, const char* body) {
    std::string link = "mailto:";
    link += to ? to : "";
    link += "?Subject=";
    appendEncoded(link, subject);
    link += "&body=";
    appendEncoded(link, body);
    const int error = startOpener(link.c_str());
    if (error == 0) return true;
    KIV_LOG_ERROR("Fail to send email, error code is '%d'\n", error);
    return false;
}

void reapOpeners() {
    reap(false);
}

void waitForOpeners() {
    reap(true);
}

} // namespace kiv_win32
