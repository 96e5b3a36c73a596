// A load takes at most its document's budget of the heap (plist::loadBudgetOf), counted at every
// allocation it makes: a document that cannot fit is refused with one line and leaves nothing
// allocated, one that fits loads with a count at or above the heap it took.
#include "native/core/plist/plist.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/peak_heap.h"
#include "tests/support/plist_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plist_budget_test {

// What one load did, as the measure's child answers it.
struct Load {
    bool loaded = false;
    uint64_t charge = 0;
    uint32_t refusals = 0; // log lines that refuse the document
    uint32_t lines = 0;
    uint32_t reports = 0;
};

uint32_t lineCount(const std::string& text) {
    return uint32_t(std::count(text.begin(), text.end(), '\n'));
}

Load loadOnce(const std::string& bytes, uint64_t budget = 0) {
    const test::AssertCapture reports;
    const test::LogCapture log;
    plist::Element* root = budget ? plist::load(bytes.data(), uint32_t(bytes.size()), nullptr, budget)
                                  : plist::load(bytes.data(), uint32_t(bytes.size()));
    Load load;
    load.loaded = root != nullptr;
    load.charge = plist::lastLoadCharge();
    plist::Element::release(root);
    const std::string text = log.text();
    load.refusals = uint32_t(log.countOf(", refused"));
    load.lines = lineCount(text);
    load.reports = uint32_t(reports.count());
    return load;
}

test::HeapPeak<Load> measuredLoad(const std::string& bytes, uint64_t budget = 0) {
    return test::measureHeapPeak<Load>([&bytes, budget] { return loadOnce(bytes, budget); });
}

constexpr uint32_t kTransport = plist::kMaxDocumentBytes;
constexpr long long kMiB = 1 << 20;
// What a load refused before its first block may still move the peak by: its log line, and in
// the optimised build the pages the child first touches.
constexpr long long kRefusedPeak = 4 * kMiB;

// The Bools that make a binary document of that many bytes.
uint32_t boolsIn(uint32_t bytes) {
    return (bytes - 17) / 2;
}

// Loaded: within the budget, the count at or above the heap taken (the optimised build's peak is
// the resident size, which the allocator's own pages move by a little). Refused: one line, no
// report, nothing left, and before the first large block when it says so. The figures are
// printed; before the count the first took 640 MiB (binary Bools: 20 times their bytes).
TEST(PlistBudget, DocumentsLoadWithinTheirBudgetOrAreRefusedWithOneLine) {
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        bool refusedBeforeItAllocates;
    };
    const Case cases[] = {
        // 16,775,159 Bools: 640 MiB on the heap before the count.
        {"binary Bools of the transport's size", test::boolArrayBytes(boolsIn(33550335)), false, true},
        // About 20 times its bytes, past the 16 MiB floor.
        {"binary Bools of 1 MiB", test::boolArrayBytes(boolsIn(1 << 20)), false, true},
        {"binary Bools of 256 KiB", test::boolArrayBytes(boolsIn(256 << 10)), true, false},
        // 40 bytes of elements and slots for each 7 bytes, its table's growth and the arena beside.
        {"XML Bools of the transport's size", test::xmlRepeatedBytes("<true/>", kTransport), false, false},
        {"XML empty dictionaries of the transport's size", test::xmlRepeatedBytes("<dict/>", kTransport),
         false, false},
        // Named integers: an element, a slot and a name for each 25 bytes.
        {"XML integers of the transport's size",
         test::xmlRepeatedBytes("<integer>1234567890</integer>", kTransport), true, false},
        {"XML Bools of 1 MiB", test::xmlRepeatedBytes("<true/>", 1 << 20), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t budget = plist::loadBudgetOf(uint32_t(c.bytes.size()));
        const test::HeapPeak<Load> heap = measuredLoad(c.bytes);
        ASSERT_TRUE(heap.measured);
        const Load& load = heap.result;
        printf("%s: %zu bytes, %s; peak %.1f MiB, counted %.1f MiB, budget %.1f MiB\n", c.name,
               c.bytes.size(), load.loaded ? "loaded" : "refused", double(heap.peak) / kMiB,
               double(load.charge) / kMiB, double(budget) / kMiB);
        EXPECT_EQ(load.loaded, c.loads);
        EXPECT_LE(load.charge, budget);
        EXPECT_LE(heap.peak, (long long)(budget));
        EXPECT_LE(heap.kept, 64 << 10) << "the load leaves " << heap.kept << " bytes behind";
        if (load.loaded) {
            EXPECT_LE(heap.peak, (long long)(load.charge) + (long long)(load.charge / 32) + kMiB);
            EXPECT_EQ(load.lines, 0u);
            continue;
        }
        EXPECT_EQ(load.refusals, 1u);
        EXPECT_EQ(load.lines, 1u);
        EXPECT_EQ(load.reports, 0u);
        // Its own arena alone would be 4 times its bytes.
        if (c.refusedBeforeItAllocates) {
            EXPECT_LT(heap.peak, kRefusedPeak);
        }
    }
}

// The dearest documents a byte, 3-byte-named Bool dictionaries, on their own arena and on a
// caller's 32 KiB arena: each load peaks at no more than it counted, a loaded one and a refused
// one alike, and a refused one within its budget. Before the count took the heap's blocks, the
// names on the heap were counted 4 bytes and took 32: the 8 MiB dictionary on a caller's arena
// took 100 MiB against a count of 61; counted so, its names refused it. A document whose arena
// does not fit the caller's room now loads on its own; one whose header claims a small arena
// (arena field 1) still sends its names to the heap.
TEST(PlistBudget, WorstDocumentsPeakWithinTheirCountOnEveryArena) {
    struct Case {
        const char* name;
        std::string bytes;
        bool callersArena;
        bool loads;
    };
    constexpr uint32_t k8MiB = 8u << 20;
    const Case cases[] = {
        {"ascending, own arena", test::worstDictBytes(k8MiB), false, true},
        {"ascending, caller's arena", test::worstDictBytes(k8MiB), true, true},
        {"descending, own arena", test::worstDictBytes(k8MiB, true), false, false},
        {"descending, caller's arena", test::worstDictBytes(k8MiB, true), true, false},
        {"arena field 1, own arena", test::worstDictBytes(k8MiB, false, 1), false, false},
        {"arena field 1, caller's arena", test::worstDictBytes(k8MiB, false, 1), true, false},
        {"ascending of 1 MiB, caller's arena", test::worstDictBytes(1u << 20), true, true},
        {"descending of 1 MiB, own arena", test::worstDictBytes(1u << 20, true), false, true},
        {"arena field 1 of 1 MiB, own arena", test::worstDictBytes(1u << 20, false, 1), false, true},
        {"arena field 1 of 1 MiB, caller's arena", test::worstDictBytes(1u << 20, false, 1), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t budget = plist::loadBudgetOf(uint32_t(c.bytes.size()));
        plist::Allocator* arena = c.callersArena ? new plist::Allocator(32 << 10) : nullptr;
        const test::HeapPeak<Load> heap = test::measureHeapPeak<Load>(
            [&] {
                const test::LogCapture log;
                plist::Element* root = plist::load(c.bytes.data(), uint32_t(c.bytes.size()), arena);
                Load load;
                load.loaded = root != nullptr;
                load.charge = plist::lastLoadCharge();
                load.refusals = uint32_t(log.countOf(", refused"));
                plist::Element::release(root);
                return load;
            },
            test::HeapThreads::Caller, test::HeapSizes::Blocks);
        if (arena) arena->release();
        ASSERT_TRUE(heap.measured);
        const Load& load = heap.result;
        printf("%s: %zu bytes, %s; peak %.1f MiB, counted %.1f MiB, budget %.1f MiB\n", c.name,
               c.bytes.size(), load.loaded ? "loaded" : "refused", double(heap.peak) / kMiB,
               double(load.charge) / kMiB, double(budget) / kMiB);
        EXPECT_EQ(load.loaded, c.loads);
        EXPECT_LE(heap.peak, (long long)(load.charge));
        EXPECT_LE(load.charge, budget);
        if (!load.loaded) {
            EXPECT_EQ(load.refusals, 1u);
        }
    }
}

TEST(PlistBudget, DocumentsPastTheTransportsSizeAreRefusedUnread) {
    const std::string past(size_t(kTransport) + 1, '\0');
    const Load load = loadOnce(past);
    EXPECT_FALSE(load.loaded);
    EXPECT_EQ(load.refusals, 1u);
    EXPECT_EQ(load.lines, 1u);
    EXPECT_EQ(load.charge, 0u);
}

// The floor for small documents, eight times the bytes for the rest.
TEST(PlistBudget, TheBudgetIsEightTimesTheBytesAndAtLeastTheFloor) {
    struct Case {
        uint32_t size;
        uint64_t budget;
    };
    const Case cases[] = {
        {0, 16u << 20},           {1, 16u << 20}, {2u << 20, 16u << 20}, {(2u << 20) + 1, (16u << 20) + 8},
        {kTransport, 256u << 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plist::loadBudgetOf(c.size), c.budget) << c.size;
}

// An element's own read of a value is held to its buffer's budget as a load is.
TEST(PlistBudget, AnElementsReadIsCountedAsALoad) {
    struct Case {
        uint32_t bools;
        bool reads;
    };
    const Case cases[] = {{boolsIn(1 << 20), false}, {boolsIn(64 << 10), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bools);
        const std::string bytes = test::boolArrayBytes(c.bools);
        const test::HeapPeak<bool> heap = test::measureHeapPeak<bool>([&bytes] {
            const test::AssertCapture reports;
            plist::Element* array = plist::Element::create(plist::tArray, nullptr, nullptr);
            uint32_t pos = 13; // the array's count, after the header and the root's type
            const bool read = array->read(reinterpret_cast<const uint8_t*>(bytes.data()), &pos,
                                          uint32_t(bytes.size()), true);
            plist::Element::release(array);
            return read;
        });
        ASSERT_TRUE(heap.measured);
        EXPECT_EQ(heap.result, c.reads);
        EXPECT_LE(heap.peak, (long long)(plist::loadBudgetOf(uint32_t(bytes.size()))));
        if (!c.reads) {
            EXPECT_LT(heap.peak, kRefusedPeak);
        }
    }
}

// A file the program writes itself may be held to a larger budget it names.
TEST(PlistBudget, ANamedBudgetHoldsTheLoadInstead) {
    const std::string bytes = test::boolArrayBytes(boolsIn(1 << 20));
    EXPECT_FALSE(loadOnce(bytes).loaded);
    const Load larger = loadOnce(bytes, 64u << 20);
    EXPECT_TRUE(larger.loaded);
    EXPECT_EQ(larger.lines, 0u);
    const Load smaller = loadOnce(test::plistBytes("key", 1), 1024);
    EXPECT_FALSE(smaller.loaded);
    EXPECT_EQ(smaller.refusals, 1u);
}

// The loads one answer leads to share its budget: the second document is refused when the two
// together pass it, and loads once the answer's scope is gone.
TEST(PlistBudget, LoadsUnderOneSharedBudgetCountTogether) {
    const std::string bytes = test::boolArrayBytes(boolsIn(128 << 10));
    const uint64_t one = loadOnce(bytes).charge;
    ASSERT_GT(one, 0u);
    {
        const plist::SharedBudget answer(one + one / 2);
        const Load first = loadOnce(bytes);
        EXPECT_TRUE(first.loaded);
        EXPECT_EQ(answer.charged(), one);
        const Load second = loadOnce(bytes);
        EXPECT_FALSE(second.loaded);
        EXPECT_EQ(second.refusals, 1u);
        EXPECT_EQ(second.lines, 1u);
        EXPECT_EQ(second.reports, 0u);
        {
            // An inner scope counts against the outer one too.
            const plist::SharedBudget inner(100u << 20);
            EXPECT_FALSE(loadOnce(bytes).loaded);
        }
    }
    EXPECT_TRUE(loadOnce(bytes).loaded);
}

std::vector<std::filesystem::path> realDocuments() {
    const std::filesystem::path root = KIV_SOURCE_DIR;
    std::vector<std::filesystem::path> found;
    for (const char* corpus : {"fuzz/corpus/plist_binary_fuzzer", "fuzz/corpus/plist_xml_fuzzer"})
        for (const auto& entry : std::filesystem::directory_iterator(root / corpus))
            found.push_back(entry.path());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "samples"))
        if (entry.path().extension() == ".plist") found.push_back(entry.path());
    return found;
}

// How much of the heap a load keeps its count covers at least: all of it, each block as glibc's
// allocator takes it. ThreadSanitizer's allocator counts each block at its size class, up to a
// fifth more than asked for small pieces.
#if defined(__SANITIZE_THREAD__)
constexpr double kCountedOfKept = 0.75;
#else
constexpr double kCountedOfKept = 1.0;
#endif

// What a load keeps and counted; in the sanitizer builds each block measured as glibc's
// allocator takes it.
struct Kept {
    plist::Element* root = nullptr;
    uint64_t charge = 0;
    long long kept = 0;
};

Kept loadKeeping(const std::string& bytes) {
    Kept result;
#ifdef KIV_PEAK_HOOKS
    const test::HeapPeak<plist::Element*> heap = test::measureHeapPeak<plist::Element*>(
        [&bytes] { return plist::load(bytes.data(), uint32_t(bytes.size())); }, test::HeapThreads::Caller,
        test::HeapSizes::Blocks);
    result.root = heap.result;
    result.kept = heap.kept;
#else
    const size_t before = test::heapInUse();
    result.root = plist::load(bytes.data(), uint32_t(bytes.size()));
    result.kept = (long long)(test::heapInUse()) - (long long)(before);
#endif
    result.charge = plist::lastLoadCharge();
    return result;
}

// Real documents, and the dearest ones a byte with their names on the heap (a small arena field),
// load without a refusal, and the count stays near the heap they keep: at or above it, below
// twice it on every one.
TEST(PlistBudget, RealDocumentsLoadWithACountNearTheirHeap) {
    const std::vector<std::filesystem::path> documents = realDocuments();
    ASSERT_GE(documents.size(), 15u);
    std::vector<std::pair<std::string, std::string>> loads;
    for (const std::filesystem::path& path : documents) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The binary corpus holds documents after their magic, as its target reads them.
        if (path.parent_path().filename() == "plist_binary_fuzzer") bytes = "SAS3_PBH" + bytes;
        loads.emplace_back(path.filename().string(), bytes);
    }
    loads.emplace_back("3-byte-named Bools, names on the heap", test::worstDictBytes(256 << 10, false, 1));
    loads.emplace_back("3-byte-named Bools, descending", test::worstDictBytes(256 << 10, true));
    for (const auto& [name, bytes] : loads) {
        SCOPED_TRACE(name);
        const test::LogCapture log;
        const Kept load = loadKeeping(bytes);
        plist::Element::release(load.root);
        EXPECT_FALSE(log.contains(", refused")) << log.text();
        if (!load.root) continue; // a seed of damage
        const double ratio = load.kept > 0 ? double(load.charge) / double(load.kept) : 0.0;
        printf("%s: %zu bytes, counted %llu, kept %lld, ratio %.2f\n", name.c_str(), bytes.size(),
               (unsigned long long)load.charge, load.kept, ratio);
        EXPECT_GT(load.kept, 0);
        EXPECT_LT(ratio, 2.0);
        EXPECT_GE(double(load.charge), double(load.kept) * kCountedOfKept);
    }
}

} // namespace plist_budget_test
