// What LeakSanitizer finds unreachable now, read in a copy of this process (fork) with the
// program's registries' addresses hidden: each of `hidden` runs the rest of the reading (the next
// one, then the check) while it hides its own. The counts of two readings differ by what became
// unreachable between them, whatever leaked before the first.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <csignal>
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

// A copy's reading takes seconds even for the largest heaps the tests hold.
constexpr unsigned kUnreachableCopySeconds = 120;
constexpr int kUnreachableAttempts = 3;

inline UnreachableHeap unreachableHeap(std::initializer_list<HideWhile> hidden) {
    UnreachableHeap heap;
#ifdef KIV_UNREACHABLE_HEAP
    char path[] = "/tmp/kiv_unreachable_XXXXXX";
    const int report = mkstemp(path);
    if (report < 0) return heap;
    // A copy made while another thread held one of the allocator's locks waits on it for ever: it
    // ends at its alarm and the reading is made again in a new copy.
    bool ended = false;
    for (int attempt = 0; attempt < kUnreachableAttempts && !ended; ++attempt) {
        if (ftruncate(report, 0) != 0 || lseek(report, 0, SEEK_SET) != 0) break;
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(kUnreachableCopySeconds);
            dup2(report, 2);
            HiddenChain chain{hidden.begin(), hidden.end()};
            checkHidden(&chain);
            _exit(0);
        }
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid) break;
        ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ended && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)) break;
    }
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
