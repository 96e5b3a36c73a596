#include "tests/native/common/rename_kill.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::atomic<test::RenameMatch> gMatch{nullptr};

} // namespace

namespace test {

void killAtRename(RenameMatch match) {
    gMatch = match;
}

} // namespace test

extern "C" int rename(const char* from, const char* to) {
    using Real = int (*)(const char*, const char*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "rename"));
    const test::RenameMatch match = gMatch;
    if (match && match(from, to)) kill(getpid(), SIGKILL);
    return real(from, to);
}
