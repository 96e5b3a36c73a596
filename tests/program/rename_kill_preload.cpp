// Preloaded into a start of the program: the rename KIV_KILL_AT_RENAME names ends the process with
// SIGKILL just before it is made, leaving on disk what a crash at that point leaves. The names:
// "save" a script's save of probe.plist onto its file, "copy" a patch's copy of the pack onto its
// .new file, "close" libzip's patched copy onto the .new file, "install" the .new file onto the pack.
// Without the variable, or for another rename, it renames.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool endsWith(const char* text, const char* end) {
    const size_t n = std::strlen(text), m = std::strlen(end);
    return n >= m && std::strcmp(text + n - m, end) == 0;
}

bool named(const char* kill, const char* from, const char* to) {
    if (std::strcmp(kill, "save") == 0) return std::strstr(from, "/probe.plist.tmp") != nullptr;
    if (std::strcmp(kill, "copy") == 0)
        return std::strstr(from, ".new.tmp") != nullptr && endsWith(to, ".new");
    if (std::strcmp(kill, "close") == 0) {
        const char* tail = std::strstr(from, ".new.");
        return tail && std::strlen(tail) == 11 && std::strncmp(tail, ".new.tmp", 8) != 0 &&
               endsWith(to, ".new");
    }
    if (std::strcmp(kill, "install") == 0) return endsWith(from, ".new") && endsWith(to, ".zip");
    return false;
}

} // namespace

extern "C" int rename(const char* from, const char* to) {
    using Real = int (*)(const char*, const char*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "rename"));
    const char* kill = std::getenv("KIV_KILL_AT_RENAME");
    if (kill && from && to && named(kill, from, to)) ::kill(getpid(), SIGKILL);
    return real(from, to);
}
