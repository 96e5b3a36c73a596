// What LeakSanitizer finds unreachable now, read in a copy of this process (fork) with the
// program's registries' addresses hidden: each of `hidden` runs the rest of the reading (the next
// one, then the check) while it hides its own. The counts of two readings differ by what became
// unreachable between them, whatever leaked before the first.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KIV_UNREACHABLE_HEAP 1
#endif

namespace test {

struct UnreachableHeap {
    bool read = false;   // false without LeakSanitizer or when the copy failed
    long long bytes = 0; // the bytes of the unreachable blocks
    std::string report;  // LeakSanitizer's report, with the blocks' allocation stacks
};

// Runs check(context) with what it hides hidden, as the registries' hooks do.
using HideWhile = void (*)(void (*check)(void* context), void* context);

struct HiddenChain {
    const HideWhile* next;
    const HideWhile* end;
};
inline void checkHidden(void* context) {
    auto* chain = static_cast<HiddenChain*>(context);
#ifdef KIV_UNREACHABLE_HEAP
    if (chain->next == chain->end) {
        __lsan_do_recoverable_leak_check();
        return;
    }
#else
    if (chain->next == chain->end) return;
#endif
    const HideWhile hide = *chain->next++;
    hide(&checkHidden, chain);
}

inline UnreachableHeap unreachableHeap(std::initializer_list<HideWhile> hidden) {
    UnreachableHeap heap;
#ifdef KIV_UNREACHABLE_HEAP
    char path[] = "/tmp/kiv_unreachable_XXXXXX";
    const int report = mkstemp(path);
    if (report < 0) return heap;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(report, 2);
        HiddenChain chain{hidden.begin(), hidden.end()};
        checkHidden(&chain);
        _exit(0);
    }
    int status = 0;
    const bool ended =
        pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string text;
    if (FILE* in = ::fdopen(report, "r")) {
        std::rewind(in);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            text.append(buffer, n);
        std::fclose(in);
    } else {
        close(report);
    }
    unlink(path);
    if (!ended) return heap;
    heap.read = true;
    heap.report = text;
    // "SUMMARY: AddressSanitizer: N byte(s) leaked in M allocation(s)."; none without a leak.
    const size_t summary = text.find("SUMMARY: AddressSanitizer: ");
    if (summary != std::string::npos) heap.bytes = std::atoll(text.c_str() + summary + 27);
#else
    (void)hidden;
#endif
    return heap;
}

} // namespace test
