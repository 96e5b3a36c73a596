// The most heap a piece of work takes while it runs, over the heap before it, and what it keeps
// after. Under AddressSanitizer or ThreadSanitizer the sanitizer's allocation hooks follow every block the
// process asks for and gives back (any thread's), sized by __sanitizer_get_allocated_size; elsewhere the work
// runs in a forked child, whose peak resident size (ru_maxrss) over its size at the fork is the peak, and its
// allocator's count (heapInUse) the part kept. Work that runs on the calling thread alone may count only that
// thread's blocks (HeapThreads::Caller), so that the blocks other threads ask for meanwhile (a fuzzer's or a
// sanitizer's own) are not taken for its own. The work then runs without the parent's other threads, and what
// it changes stays in the child: it answers with a value of plain bytes (copied back), and checks of what it
// made are the caller's, on that value.
//
//   const test::HeapPeak<bool> heap = test::measureHeapPeak<bool>([&] { return parse(bytes); });
//   EXPECT_TRUE(heap.measured && heap.result);
//   EXPECT_LE(heap.peak, heap.kept + (1 << 20));
#pragma once

#include "tests/support/heap_bytes.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstddef>
#include <functional>
#include <type_traits>

// ThreadSanitizer has the same hooks; its shadow memory would count in a child's resident size.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIV_PEAK_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KIV_PEAK_HOOKS 1
#endif
#endif
#ifdef KIV_PEAK_HOOKS
// The sanitizer's allocator interface (not every compiler ships its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace test {

// Whose blocks the in-process measure counts: every thread's, or only the calling thread's.
enum class HeapThreads { All, Caller };

// What glibc's allocator takes for a block of that many bytes: its chunk, the size with an 8-byte
// header rounded to 16 and at least 32, or from 128 KiB up a mapping of whole pages. The in-process
// measure counts each block so (Blocks), as the optimised build's heap takes it, or as asked.
enum class HeapSizes { Asked, Blocks };
inline long long glibcBlockOf(size_t size) {
    const unsigned long long chunk = size < 9 ? 32 : (size + 23) & ~15ull;
    return (long long)(size < (128u << 10) ? chunk : (chunk + 8 + 4095) & ~4095ull);
}

template <class Result> struct HeapPeak {
    bool measured = false; // false when the measure could not be made
    long long peak = 0;    // the most bytes over the heap before the work, at any moment of it
    long long kept = 0;    // bytes over the heap before, once the work returned
    Result result{};       // what the work answered
};

#ifdef KIV_PEAK_HOOKS

// Whether the measure runs the work in this process (the sanitizer's hooks), so that it may use
// the process's threads and servers.
constexpr bool kHeapPeakInProcess = true;

namespace peak_hooks {
// One set of hooks a process: installed on the first measure, counting only while one runs.
inline std::atomic<bool> counting{false};
inline std::atomic<long long> current{0};
inline std::atomic<long long> highest{0};
inline std::atomic<bool> callerOnly{false};
inline std::atomic<pthread_t> caller{};
inline std::atomic<bool> blocks{false};

inline long long sized(size_t size) {
    return blocks.load(std::memory_order_relaxed) ? glibcBlockOf(size) : (long long)size;
}

inline bool counts() {
    return counting.load(std::memory_order_relaxed) &&
           (!callerOnly.load(std::memory_order_relaxed) ||
            pthread_equal(pthread_self(), caller.load(std::memory_order_relaxed)));
}

inline void onMalloc(const volatile void*, size_t size) {
    if (!counts()) return;
    const long long taken = sized(size);
    const long long now = current.fetch_add(taken, std::memory_order_relaxed) + taken;
    long long seen = highest.load(std::memory_order_relaxed);
    while (now > seen && !highest.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

inline void onFree(const volatile void* block) {
    if (!block || !counts()) return;
    current.fetch_sub(sized(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

inline bool install() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    return installed;
}
} // namespace peak_hooks

template <class Result>
HeapPeak<Result> measureHeapPeak(const std::function<Result()>& work, HeapThreads threads = HeapThreads::All,
                                 HeapSizes sizes = HeapSizes::Asked) {
    HeapPeak<Result> result;
    if (!peak_hooks::install()) return result;
    peak_hooks::blocks = sizes == HeapSizes::Blocks;
    peak_hooks::current = 0;
    peak_hooks::highest = 0;
    peak_hooks::caller = pthread_self();
    peak_hooks::callerOnly = threads == HeapThreads::Caller;
    peak_hooks::counting = true;
    result.result = work();
    peak_hooks::counting = false;
    result.measured = true;
    result.peak = peak_hooks::highest;
    result.kept = peak_hooks::current;
    return result;
}

#else

constexpr bool kHeapPeakInProcess = false;

// In the child: its resident size made what it holds, so that the work's blocks show as they are
// touched. The file pages the parent had (the program's code and data), which a child faults in
// again as it first reads them, are read now; the allocator gives its free pages back; and the
// kernel's peak is set to the size that remains.
inline void startPeakAtResidentHeap() {
    if (FILE* maps = fopen("/proc/self/maps", "r")) {
        char line[4096];
        const long page = sysconf(_SC_PAGESIZE);
        while (fgets(line, sizeof(line), maps)) {
            unsigned long begin = 0, end = 0;
            char perms[8] = {};
            int pathAt = 0;
            if (sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &begin, &end, perms, &pathAt) < 3) continue;
            if (perms[0] != 'r' || line[pathAt] != '/') continue;
            for (unsigned long at = begin; at < end; at += (unsigned long)page)
                (void)*reinterpret_cast<const volatile char*>(at);
        }
        fclose(maps);
    }
    malloc_trim(0);
    if (FILE* clear = fopen("/proc/self/clear_refs", "w")) {
        fputs("5", clear); // resets the peak resident size to the present one
        fclose(clear);
    }
}

// The child runs the calling thread alone: every block it counts is the work's.
template <class Result>
HeapPeak<Result> measureHeapPeak(const std::function<Result()>& work, HeapThreads = HeapThreads::All,
                                 HeapSizes = HeapSizes::Asked) {
    static_assert(std::is_trivially_copyable_v<Result>, "the child's answer is copied as bytes");
    HeapPeak<Result> result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return result;
    // The child's writes must not repeat what the parent's buffers hold.
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return result;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        startPeakAtResidentHeap();
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const long long heapBefore = (long long)heapInUse();
        HeapPeak<Result> measured;
        measured.result = work();
        measured.measured = true;
        getrusage(RUSAGE_SELF, &after);
        measured.peak = (long long)(after.ru_maxrss - before.ru_maxrss) * 1024;
        measured.kept = (long long)heapInUse() - heapBefore;
        const bool written = write(pipeEnds[1], &measured, sizeof(measured)) == ssize_t(sizeof(measured));
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    HeapPeak<Result> measured;
    const bool read = ::read(pipeEnds[0], &measured, sizeof(measured)) == ssize_t(sizeof(measured));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (read && WIFEXITED(status) && WEXITSTATUS(status) == 0) result = measured;
    return result;
}

#endif

} // namespace test
