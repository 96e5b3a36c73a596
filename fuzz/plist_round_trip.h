// The properties both plist fuzz targets check: a load, on its own arena or a caller's, never takes
// more heap, at any moment, than it counted against its budget, in what the allocator takes; and
// a document either fails to load, or its tree saves in both forms and loads back equal.
#pragma once

#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "tests/native/core/plist/plist_test_util.h"
#include "tests/support/peak_heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

inline void checkRoundTrip(const plist::Element* root, bool binary) {
    uint32_t size = 0;
    void* saved = plist::save(root, binary, &size);
    if (!saved) {
        fprintf(stderr, "a loaded tree did not save in the %s form\n", binary ? "binary" : "XML");
        abort();
    }
    plist::Element* again = plist::load(saved, size);
    if (!plist_test::treesEqual(root, again)) {
        fprintf(stderr, "the %s form of a loaded tree loads back different:\n%.*s\n",
                binary ? "binary" : "XML", int(size), static_cast<const char*>(saved));
        abort();
    }
    plist::Element::release(again);
    kiv_free(saved);
}

// Loads that make the process's once-only blocks (the output stream's buffer of the first log
// line, the C locale of a number out of range), which are no load's heap.
inline void warmUp() {
    static bool warm = false;
    if (warm) return;
    warm = true;
    const char* documents[] = {"SAS3_PBH", "SAS3_PBH\x01\x00\x00\x00\x09",
                               "<plist version=\"1.0\"><array><real>1e999</real><junk/></array></plist>"};
    for (const char* document : documents)
        plist::Element::release(plist::load(document, uint32_t(strlen(document))));
}

// Loads the document on its own arena, or on arena, and checks that the load never took more of
// the heap at any moment than it counted, each block as glibc's allocator takes it (the
// sanitizers' allocator takes what is asked). The caller releases the root.
inline plist::Element* loadCounted(const uint8_t* data, size_t size, plist::Allocator* arena) {
    plist::Element* root = nullptr;
    // The load runs on this thread; libFuzzer's and the sanitizers' threads allocate meanwhile.
    const test::HeapPeak<bool> heap = test::measureHeapPeak<bool>(
        [&] {
            root = plist::load(data, uint32_t(size), arena);
            return root != nullptr;
        },
        test::HeapThreads::Caller, test::HeapSizes::Blocks);
    const uint64_t counted = plist::lastLoadCharge();
    if (!heap.measured || heap.peak > (long long)(counted)) {
        fprintf(stderr, "a load of %zu bytes on %s arena took %lld heap bytes at its peak and counted %llu\n",
                size, arena ? "a caller's" : "its own", heap.peak, (unsigned long long)counted);
        abort();
    }
    return root;
}

// Loads one document from a heap block of exactly its size, on its own arena and on a caller's
// arena of 32 KiB, and checks the counts and the round trips; both loads that succeed read the
// same tree.
inline int loadAndRoundTrip(const uint8_t* data, size_t size) {
    if (size == 0 || size > UINT32_MAX) return 0;
    warmUp();
    plist::Element* root = loadCounted(data, size, nullptr);
    plist::Allocator* arena = new plist::Allocator(32 << 10);
    plist::Element* onArena = loadCounted(data, size, arena);
    if (root && onArena && !plist_test::treesEqual(root, onArena)) {
        fprintf(stderr, "a document of %zu bytes loads differently on a caller's arena\n", size);
        abort();
    }
    plist::Element::release(onArena);
    arena->release();
    if (!root) return 0;
    checkRoundTrip(root, true);
    checkRoundTrip(root, false);
    plist::Element::release(root);
    return 0;
}

} // namespace fuzz
