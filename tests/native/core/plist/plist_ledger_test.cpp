// What the program keeps from outside is charged to one ledger for as long as it lives: every
// kind's tree is charged while it stands and given back whichever way it goes, its growth counted
// and given back too; a load or an edit past the kind's share or the total is refused with one
// line and the next one that fits is served.
#include "native/core/plist/plist.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/plist_bytes.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

namespace plist_ledger_test {

using plist::Kept;

constexpr uint64_t kMiB = 1 << 20;

// Restores the ledger's figure, whatever a test set.
struct LedgerFigure {
    explicit LedgerFigure(uint64_t total = 0) { ledger::_setTotal(total); }
    ~LedgerFigure() { ledger::_setTotal(0); }
};

std::string documentOf(uint32_t members) {
    return test::plistBytes([members](plist::Elem root) {
        for (uint32_t i = 0; i < members; ++i)
            root.addString(("member" + std::to_string(i)).c_str(), "a value that the test keeps");
    });
}

uint32_t lines(const test::LogCapture& log) {
    return uint32_t(log.countOf("\n"));
}

// Each kind, by each way its tree comes: loaded, or made empty and grown. Its share is charged
// while the tree lives and nothing of it after; no other kind's share moves.
TEST(PlistLedger, EveryKeptKindIsChargedWhileItsTreeLives) {
    const std::string bytes = documentOf(200);
    for (const ledger::Share& share : ledger::kDocumentShares) {
        SCOPED_TRACE(share.name);
        EXPECT_GT(share.bytes, 0u);
        EXPECT_LE(share.bytes, ledger::kDocuments);
        EXPECT_GT(strlen(share.reason), 10u);
        const uint64_t before = ledger::charged();
        ASSERT_EQ(ledger::charged(share.kind), 0u);

        plist::Element* loaded = plist::load(bytes.data(), uint32_t(bytes.size()), share.kind);
        ASSERT_NE(loaded, nullptr);
        const uint64_t loadedCharge = ledger::charged(share.kind);
        EXPECT_GE(loadedCharge, plist::lastLoadCharge());
        EXPECT_GT(loadedCharge, bytes.size());
        EXPECT_EQ(ledger::charged(), before + loadedCharge);

        plist::Element* made = plist::createKept(plist::tDict, share.kind);
        ASSERT_NE(made, nullptr);
        const uint64_t empty = ledger::charged(share.kind) - loadedCharge;
        EXPECT_GT(empty, 0u);
        plist::Elem grown(made);
        for (int i = 0; i < 100; ++i)
            grown.addString(("member" + std::to_string(i)).c_str(), "a value that the test keeps");
        EXPECT_GT(ledger::charged(share.kind), loadedCharge + empty + 100 * 32);

        plist::Element::release(loaded);
        grown.destroy();
        EXPECT_EQ(ledger::charged(share.kind), 0u);
        EXPECT_EQ(ledger::charged(), before);

        // Made on the kind's shared account instead: its pieces and elements charged one by one.
        plist::Element* onAccount = plist::createKeptOnHeap(plist::tDict, share.kind);
        ASSERT_NE(onAccount, nullptr);
        const uint64_t account = ledger::charged(share.kind);
        EXPECT_GT(account, 0u);
        EXPECT_LT(account, 512u);
        plist::Elem filled(onAccount);
        for (int i = 0; i < 100; ++i)
            filled.addString(("member" + std::to_string(i)).c_str(), "a value that the test keeps");
        EXPECT_GT(ledger::charged(share.kind), account + 100 * 3 * 32);
        filled.destroy();
        EXPECT_EQ(ledger::charged(share.kind), 0u);

        // Loaded on a kept arena too small for it: on an arena of its own, kept as the kind.
        plist::Allocator* small = plist::newKeptArena(1024, share.kind);
        ASSERT_NE(small, nullptr);
        plist::Element* spilled = plist::load(bytes.data(), uint32_t(bytes.size()), small);
        ASSERT_NE(spilled, nullptr);
        EXPECT_NE(spilled->getAllocator(), small);
        small->release();
        EXPECT_GE(ledger::charged(share.kind), plist::lastLoadCharge());
        plist::Element::release(spilled);
        EXPECT_EQ(ledger::charged(share.kind), 0u);
        EXPECT_EQ(ledger::charged(), before);
    }
}

// Edits after the load are charged as they grow the tree and given back as they shrink it, to
// the byte: replacing values over and over leaves the charge where it was.
TEST(PlistLedger, AKeptTreesGrowthIsChargedAndGivenBackAsItGoes) {
    const std::string bytes = documentOf(50);
    plist::Element* root = plist::load(bytes.data(), uint32_t(bytes.size()), Kept::profileDocuments);
    ASSERT_NE(root, nullptr);
    plist::Elem doc(root);
    const uint64_t loaded = ledger::charged(Kept::profileDocuments);
    const std::string large(100000, 'x');
    doc.addString("large", large.c_str());
    EXPECT_GE(ledger::charged(Kept::profileDocuments), loaded + large.size());
    // Replacing its namesake: the first names fill the arena's rest, which stays charged.
    for (int round = 0; round < 64; ++round)
        doc.addString("large", large.c_str());
    const uint64_t withLarge = ledger::charged(Kept::profileDocuments);
    for (int round = 0; round < 1000; ++round)
        doc.addString("large", large.c_str());
    EXPECT_EQ(ledger::charged(Kept::profileDocuments), withLarge);
    doc.removeElement("large");
    EXPECT_LE(ledger::charged(Kept::profileDocuments), withLarge - large.size());
    doc.destroy();
    EXPECT_EQ(ledger::charged(Kept::profileDocuments), 0u);
}

// A load past its kind's share, past the total, or a kept tree's edit past them: refused with one
// line, nothing kept of it, and the next that fits is served.
TEST(PlistLedger, APassingLoadOrEditIsRefusedWithOneLine) {
    const LedgerFigure figure(8 * kMiB);
    const std::string bytes = documentOf(200);
    const uint64_t share = ledger::shareOf(Kept::idleConfig);
    ASSERT_LT(share, 8 * kMiB);
    std::vector<plist::Element*> kept;
    bool refused = false;
    for (int i = 0; i < 1000 && !refused; ++i) {
        const test::AssertCapture reports;
        const test::LogCapture log;
        plist::Element* root = plist::load(bytes.data(), uint32_t(bytes.size()), Kept::idleConfig);
        if (root) {
            kept.push_back(root);
            EXPECT_EQ(lines(log), 0u);
            continue;
        }
        refused = true;
        EXPECT_EQ(lines(log), 1u) << log.text();
        EXPECT_TRUE(log.contains("would pass what the program keeps (idle config")) << log.text();
        EXPECT_EQ(reports.count(), 0u);
    }
    ASSERT_TRUE(refused);
    EXPECT_LE(ledger::charged(Kept::idleConfig), share);
    const uint64_t held = ledger::charged(Kept::idleConfig);
    {
        // An edit that would pass the share: refused with one line; no member is added, as its
        // value could not be made, and at most a slot chunk stays charged.
        const test::AssertCapture reports;
        const test::LogCapture log;
        const std::string large(share, 'x');
        EXPECT_FALSE(plist::Elem(kept.front()).addString("large", large.c_str()).getString(nullptr));
        EXPECT_FALSE(plist::Elem(kept.front()).getElement("large").isValid());
        EXPECT_LT(ledger::charged(Kept::idleConfig), held + 16384);
        EXPECT_EQ(lines(log), 1u) << log.text();
        EXPECT_TRUE(log.contains("a piece of a kept document")) << log.text();
        EXPECT_EQ(reports.count(), 0u);
    }
    // Another kind still has its share; the freed one serves the next load.
    plist::Element* other = plist::load(bytes.data(), uint32_t(bytes.size()), Kept::pictureIndex);
    EXPECT_NE(other, nullptr);
    plist::Element::release(other);
    plist::Element::release(kept.back());
    kept.back() = plist::load(bytes.data(), uint32_t(bytes.size()), Kept::idleConfig);
    EXPECT_NE(kept.back(), nullptr);
    for (plist::Element* root : kept)
        plist::Element::release(root);
    EXPECT_EQ(ledger::charged(Kept::idleConfig), 0u);
}

// Trees on a kind's shared account, made and filled until the ledger refuses: one line, and the
// refusal's quiet ends there, so a later failure of another tree still reports. Before, a refused
// element left the next report outside a load unsaid.
TEST(PlistLedger, ARefusedTreeOnASharedAccountIsOneLineAndLaterFailuresStillReport) {
    const LedgerFigure figure(1 * kMiB);
    std::vector<plist::Elem> made;
    {
        const test::AssertCapture reports;
        const test::LogCapture log;
        for (int i = 0; i < 100000; ++i) {
            plist::Element* root = plist::createKeptOnHeap(plist::tDict, Kept::scripts);
            if (!root) break;
            made.emplace_back(root);
        }
        EXPECT_EQ(lines(log), 1u) << log.text();
        EXPECT_TRUE(log.contains("would pass what the program keeps (script documents")) << log.text();
        EXPECT_EQ(reports.count(), 0u);
        EXPECT_LE(ledger::charged(Kept::scripts), ledger::shareOf(Kept::scripts));
    }
    for (plist::Elem& root : made)
        root.destroy();
    EXPECT_EQ(ledger::charged(Kept::scripts), 0u);
    const test::AssertCapture reports;
    auto* data = plist::Element::create<plist::Data>(nullptr, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->setData(nullptr, UINT32_MAX));
    EXPECT_EQ(reports.count(), 1u);
    plist::Element::release(data);
}

// Leaves glibc's heap with free blocks of a 136-byte request (144 bytes) and none of 128 to 143
// bytes: the next 120-byte request (a 128-byte block) takes one whole, as its rest of 16 bytes is
// too small to split. Fast blocks are off meanwhile, and the per-size cache of 144-byte blocks is
// full (it holds 7), so that the freed ones wait in the heap's bins, each between blocks in use.
struct LargerBlockNext {
    LargerBlockNext() {
        held.reserve(2200);
        mallopt(M_MXFAST, 0);
        for (int i = 0; i < 1024; ++i)
            held.push_back(malloc(120));
        for (int i = 0; i < 1024; ++i)
            held.push_back(malloc(136));
        void* run[64];
        for (void*& block : run)
            block = malloc(136);
        held.push_back(malloc(136));
        for (int i = 0; i < 64; ++i)
            if (i < 7 || (i > 7 && i % 2 == 1))
                free(run[i]);
            else
                held.push_back(run[i]);
    }
    ~LargerBlockNext() {
        for (void* block : held)
            free(block);
        mallopt(M_MXFAST, 64 * sizeof(size_t) / 4); // glibc's default
    }
    std::vector<void*> held;
};

// A piece the heap hands out larger than asked must fit the share too: with the share full but
// for the piece's estimate, that piece is refused with one line, and the share is never passed.
// Before, the difference was charged without a check.
TEST(PlistLedger, APieceTheHeapHandsOutLargerThanAskedStaysWithinTheShare) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' heap hands out the size asked";
#endif
    const LedgerFigure figure(1 * kMiB);
    plist::Allocator* account = plist::Allocator::sharedAccount(Kept::scripts);
    ASSERT_NE(account, nullptr);
    const uint64_t share = ledger::shareOf(Kept::scripts), estimate = plist::heapBlockSize(120);
    const uint64_t filler = share - ledger::charged(Kept::scripts) - estimate;
    ASSERT_TRUE(ledger::take(Kept::scripts, filler));
    // Whether the heap splits depends on what earlier tests left in it: a few tries provoke it.
    bool refused = false;
    for (int attempt = 0; attempt < 8 && !refused; ++attempt) {
        const test::LogCapture log;
        const LargerBlockNext heap;
        void* piece = account->allocateKeptPiece(120);
        EXPECT_LE(ledger::charged(Kept::scripts), share);
        if (piece) { // the heap split a block: the piece is its estimate
            EXPECT_EQ(plist::heapBlockOf(piece), estimate);
            account->freeKeptPiece(piece);
            continue;
        }
        refused = true;
        EXPECT_EQ(lines(log), 1u) << log.text();
        EXPECT_TRUE(log.contains("a piece of a kept document of 144 heap bytes")) << log.text();
    }
    EXPECT_TRUE(refused) << "the heap never handed out a larger block";
    ledger::giveBack(Kept::scripts, filler);
    // With room for it, a block is charged as measured and given back whole.
    const uint64_t before = ledger::charged(Kept::scripts);
    {
        const LargerBlockNext heap;
        void* piece = account->allocateKeptPiece(120);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(ledger::charged(Kept::scripts) - before, plist::heapBlockOf(piece));
        EXPECT_GE(plist::heapBlockOf(piece), estimate);
        account->freeKeptPiece(piece);
    }
    EXPECT_EQ(ledger::charged(Kept::scripts), before);
    account->release();
}

// The heap's own measure of a block, as heapBlockOf reads it from glibc's chunk, is the one
// malloc_usable_size gives at every size: the heap's smallest chunk, small and large ones and its
// mappings among them.
TEST(PlistLedger, TheHeapsMeasureOfABlockIsItsUsableSizes) {
    for (uint32_t size = 1; size < (1u << 21); size = size < 600 ? size + 1 : size * 5 / 4) {
        void* block = malloc(size);
        ASSERT_NE(block, nullptr);
        const uint64_t usable = malloc_usable_size(block);
        EXPECT_EQ(plist::heapBlockOf(block), usable < 9 ? 32 : (usable + 23) & ~uint64_t(15)) << size;
        free(block);
    }
}

// Every edit of a kept tree, one piece at a time or many, small pieces and large, replacements of
// one size and of another, removals, records made apart and placed, leaves the kind's charge at
// what its arenas hold, to the byte, on an arena of its own and on the kind's shared account;
// the last release gives back all of it.
TEST(PlistLedger, AfterEveryEditAndReleaseTheChargeIsWhatTheArenasHold) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "on the shared account" : "on an arena of its own");
        ASSERT_EQ(ledger::charged(Kept::scripts), 0u);
        plist::Element* root = shared ? plist::createKeptOnHeap(plist::tDict, Kept::scripts)
                                      : plist::createKept(plist::tDict, Kept::scripts);
        ASSERT_NE(root, nullptr);
        plist::Elem doc(root);
        uint32_t seed = 12345;
        const auto next = [&seed](uint32_t below) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % below;
        };
        for (int step = 0; step < 3000; ++step) {
            const std::string name = "m" + std::to_string(next(200));
            switch (next(6)) {
            case 0:
                doc.addString(name.c_str(), std::string(1 + next(300), 'v').c_str());
                break;
            case 1:
                doc.addString(name.c_str(), std::string(next(2) ? 31 : 9000, 'w').c_str());
                break;
            case 2:
                doc.addInt(name.c_str(), int32_t(next(1000)));
                break;
            case 3: {
                plist::Elem record = doc.addDict(name.c_str());
                for (uint32_t i = next(8); i > 0; --i)
                    record.addData(("d" + std::to_string(i)).c_str(), name.data(), uint32_t(name.size()));
                break;
            }
            case 4:
                EXPECT_TRUE(
                    doc.addDict(name.c_str(),
                                [](plist::Elem apart) { return apart.addBool("seen", true).isValid(); })
                        .isValid());
                break;
            default:
                doc.removeElement(name.c_str());
                break;
            }
            ASSERT_EQ(ledger::charged(Kept::scripts), root->getAllocator()->keptHeld()) << "step " << step;
        }
        doc.destroy();
        EXPECT_EQ(ledger::charged(Kept::scripts), 0u);
    }
}

// The test hook scales every share with the total; the real figure leaves one answer's parse
// within 1 GiB.
TEST(PlistLedger, SharesScaleWithTheTotal) {
    EXPECT_LE(ledger::kDocuments + plist::loadBudgetOf(plist::kMaxDocumentBytes), 1024 * kMiB);
    for (const ledger::Share& share : ledger::kDocumentShares)
        EXPECT_EQ(ledger::shareOf(share.kind), share.bytes) << share.name;
    const LedgerFigure figure(ledger::kDocuments / 4);
    EXPECT_EQ(ledger::total(), ledger::kDocuments / 4);
    for (const ledger::Share& share : ledger::kDocumentShares)
        EXPECT_EQ(ledger::shareOf(share.kind), share.bytes / 4) << share.name;
}

// At the real figure, the dearest documents a load admits (a full-size dictionary of 3-byte-named
// Bools, about 240 MiB of heap each) are refused once the next would pass the total: four of them
// kept as big requests and configs hold at most the total.
TEST(PlistLedger, FullSizeWorstDocumentsAreRefusedAtTheTotal) {
    const std::string bytes = test::worstDictBytes(33550331);
    const Kept kinds[] = {Kept::bigRequests, Kept::configs, Kept::bigRequests, Kept::configs};
    std::vector<plist::Element*> kept;
    uint32_t loaded = 0;
    for (const Kept kind : kinds) {
        const test::LogCapture log;
        plist::Element* root = plist::load(bytes.data(), uint32_t(bytes.size()), kind);
        printf("%s: %s, ledger %.1f MiB of %.1f\n", ledger::nameOf(kind), root ? "kept" : "refused",
               double(ledger::charged()) / kMiB, double(ledger::total()) / kMiB);
        EXPECT_LE(ledger::charged(), ledger::kDocuments);
        if (root) {
            ++loaded;
            kept.push_back(root);
        } else {
            EXPECT_EQ(lines(log), 1u) << log.text();
            EXPECT_TRUE(log.contains("all kinds: ")) << log.text();
            EXPECT_TRUE(log.contains(" of " + std::to_string(ledger::kDocuments) + "), refused"))
                << log.text();
        }
    }
    EXPECT_EQ(loaded, 2u);
    for (plist::Element* root : kept)
        plist::Element::release(root);
    EXPECT_EQ(ledger::charged(), 0u);
}

} // namespace plist_ledger_test
