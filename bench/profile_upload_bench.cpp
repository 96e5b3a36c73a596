// Submitting the profile documents: the server document of 10 KB, 1 MB and 16 MB in binary form
// serialised, digested and handed to the upload's two requests, with the small local document
// serialised and handed to the worker that writes its file, against serialising the server
// document and hashing it with OpenSSL's MD5 alone. The frame does not wait for the disk; the file
// is checked once the run is over. Both run in turn in one benchmark per size, timed apart, and the
// counters give their ratio. Targets, checked after the run over the program's passes: the submit
// at most 1.5 times the serialising and hashing alone at every size, and a 1 MB profile submitted
// within one 33 ms frame on average.
// The requests go to a stand-in that keeps them, so no network time is measured.
// The edit row: a script's edit of a record (its note made apart and placed over its namesake) in
// a kept document of 10 KB, 1 MB and 16 MB, whose figure each edit keeps, against the same edit of
// the same tree on an arena not kept, in turn in one benchmark per size, on the thread's processor
// clock. Targets: the kept edit at most 1.3 times the other at every size, and no slower at 16 MB
// than at 10 KB: the median of the passes' ratios at most 1.05, since the two do the same work and
// read 1 within the runs' own spread (about 3%), where a cost growing with the document would read
// many times that.
#include "bench/lcg.h"
#include "bench/star_base_bench_engine.h"
#include "bench/targets.h"
#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameplay/profile_documents.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

namespace {

GSProtocol::Request* keepRequest(const char*, const gs_protocol::KeyValues* args) {
    static int handle;
    benchmark::DoNotOptimize(args->values_size());
    return reinterpret_cast<GSProtocol::Request*>(&handle);
}

// The stand-in's requests stay held until the run ends, as a queue holds them until their answers:
// a submit replaces the upload in flight rather than finding it dropped.
bool requestKept(const GSProtocol::Request*, uint64_t) {
    return true;
}

void startEngine() {
    bench::startStarBaseEngine();
    static gameAPI::StarBase* base = [] {
        const auto profile = profile_records::profile(game_logic::profile_data::MODE_OWN);
        auto* own = new gameAPI::StarBase(&profile);
        gameAPI::profile::setStarBase(own);
        return own;
    }();
    benchmark::DoNotOptimize(base);
}

uint32_t binarySize(plist::Elem root) {
    uint32_t size = 0;
    kiv_free(plist::save(root.getElement(), true, &size));
    return size;
}

// Script-kept records until the binary form reaches the size, or until the document's room
// refuses one: then the last records go again, so that each pass's change has its room. A first
// batch gives the size of one record, the rest is added at once, then in small steps.
void fill(plist::Elem root, uint32_t bytes) {
    bench::Lcg rng(77);
    int count = 0;
    const auto add = [&](int records) {
        char key[32];
        for (int i = 0; i < records; ++i, ++count) {
            snprintf(key, sizeof(key), "quest_%07d", count);
            plist::Elem record = root.addDict(key);
            if (!record.isValid() || !record.addInt("progress", int32_t(rng.below(1000))).isValid() ||
                !record.addInt("stamp", int32_t(rng.next())).isValid() ||
                !record.addBool("seen", rng.below(2) == 0).isValid() ||
                !record.addString("note", "collected after the second wave").isValid())
                return false;
        }
        return true;
    };
    // Each step adds what the size still lacks at the mean record so far (a record's references
    // widen as the count grows), so a few saves reach the size at any size.
    bool room = add(16);
    for (uint32_t size = binarySize(root); room && size < bytes; size = binarySize(root)) {
        const uint64_t lacking = uint64_t(bytes - size) * uint64_t(count) / size + 1;
        room = add(int(std::min<uint64_t>(lacking, 1u << 20)));
    }
    if (room) return;
    char key[32];
    for (int i = count; i >= 0 && i > count - 64; --i) {
        snprintf(key, sizeof(key), "quest_%07d", i);
        root.removeElement(key);
    }
}

// The same records in a kept document (its figure counted, its room the server's) and on an arena
// that no document holds, filled once for the runs the library makes of one size: the last size's
// pair, let go when another size is asked or the submit row needs the documents' share.
class EditTrees {
public:
    plist::Element* const* of(uint32_t size) {
        if (size == mBytes) return mTrees;
        letGo();
        for (int kept = 0; kept < 2; ++kept) {
            plist::Allocator* arena = kept ? plist::newKeptArena(16384, plist::Kept::profileDocuments)
                                           : new plist::Allocator(16384);
            mTrees[kept] = plist::Element::create(plist::tDict, nullptr, arena);
            arena->release();
            fill(plist::Elem(mTrees[kept]), size);
            if (kept) {
                arena->holdDocument(mTrees[kept], true, "the bench document");
                arena->setDocumentRoom(ledger::shareOf(plist::Kept::profileDocuments) / 2,
                                       game::ProfileDocuments::kMaxServerSize);
            }
        }
        mBytes = size;
        return mTrees;
    }
    void letGo() {
        for (plist::Element*& tree : mTrees)
            plist::Element::release(std::exchange(tree, nullptr));
        mBytes = 0;
    }
    ~EditTrees() { letGo(); }

private:
    uint32_t mBytes = 0;
    plist::Element* mTrees[2] = {};
};
EditTrees gEditTrees;

// The binary form and its MD5 in hexadecimal, through OpenSSL.
void serialiseAndHash(const plist::Element* root) {
    uint32_t size = 0;
    void* data = plist::save(root, true, &size);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr);
    char hex[2 * EVP_MAX_MD_SIZE + 1];
    for (unsigned int i = 0; i < length; ++i)
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    benchmark::DoNotOptimize(hex);
    kiv_free(data);
}

void submitOverHash(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    gEditTrees.letGo();
    startEngine();
    game::ProfileDocuments docs(&keepRequest, &requestKept);
    docs.loadLocal();
    docs.getLocal().addDict("settings").addString("language", "english");
    docs.load(); // a game's start: only documents the scripts loaded are submitted
    fill(docs.getServer(), uint32_t(state.range(0)));
    const uint32_t serverSize = binarySize(docs.getServer());
    if (file::isExists(file::stDocuments, game::ProfileDocuments::kFileName))
        file::remove(file::stDocuments, game::ProfileDocuments::kFileName); // this run writes it anew

    Clock::duration hashOnly{};
    Clock::duration submit{};
    int32_t change = 0;
    for (auto _ : state) {
        docs.getServer().addInt("change", ++change); // each submit has a new document to send
        const Clock::time_point start = Clock::now();
        serialiseAndHash(docs.getServer().getElement());
        const Clock::time_point middle = Clock::now();
        if (!docs.submit() || !docs.isUploading()) state.SkipWithError("the profile was not submitted");
        const Clock::time_point end = Clock::now();
        hashOnly += middle - start;
        submit += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    docs.waitForLocalFile();
    if (!file::isExists(file::stDocuments, game::ProfileDocuments::kFileName))
        state.SkipWithError("the local profile was not written");
    state.counters["server_bytes"] = double(serverSize);
    bench::setTimePair(state, "submit_ms", submit, "hash_ms", hashOnly, "submit_over_hash");
}

constexpr int kSizes[] = {10 << 10, 1 << 20, 16 << 20};
constexpr double kFrameMs = 33.0;

BENCHMARK(submitOverHash)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int size : kSizes)
            b->Arg(size);
    })
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseManualTime();

// Each pass edits the record in both trees kEdits times in turn, each side timed apart on the
// thread's processor clock, so a side is not charged for the time another process held the core.
constexpr int kEdits = 1000;

std::chrono::nanoseconds threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void editKeptOverPlain(benchmark::State& state) {
    plist::Element* const* trees = gEditTrees.of(uint32_t(state.range(0)));
    const plist::Elem records[2] = {plist::Elem(trees[0]).getElement("quest_0000005"),
                                    plist::Elem(trees[1]).getElement("quest_0000005")};
    if (!records[0].isValid() || !records[1].isValid()) state.SkipWithError("no record to edit");
    const char* const notes[2] = {"collected after the second wave", "collected after the third wave!"};
    std::chrono::nanoseconds times[2]{};
    int edit = 0;
    for (auto _ : state) {
        std::chrono::nanoseconds pass{};
        for (int kept = 0; kept < 2; ++kept) {
            const auto start = threadTime();
            for (int i = 0; i < kEdits; ++i)
                if (!records[kept].addString("note", notes[(edit + i) & 1]).isValid())
                    state.SkipWithError("an edit was refused");
            const auto took = threadTime() - start;
            times[kept] += took;
            pass += took;
        }
        edit += kEdits;
        state.SetIterationTime(std::chrono::duration<double>(pass).count());
    }
    bench::setTimePair<std::nano>(state, "kept_ns", times[1] / kEdits, "plain_ns", times[0] / kEdits,
                                  "kept_over_plain");
}

BENCHMARK(editKeptOverPlain)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int size : kSizes)
            b->Arg(size);
    })
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseManualTime();

bool checkEdit(const bench::RecordingReporter& reporter) {
    bool met = true;
    for (int size : kSizes) {
        const std::string name = "editKeptOverPlain/" + std::to_string(size);
        met = bench::checkAtMost((name + ": a kept document's edit over a plain tree's").c_str(),
                                 reporter.counterSamples(name, "kept_over_plain"), 1.3) &&
              met;
    }
    // The kept edit at 16 MB over the one at 10 KB, pass by pass.
    const std::vector<double> large =
        reporter.counterSamples("editKeptOverPlain/" + std::to_string(16 << 20), "kept_ns");
    const std::vector<double> small =
        reporter.counterSamples("editKeptOverPlain/" + std::to_string(10 << 10), "kept_ns");
    bench::Samples ratios;
    for (size_t i = 0; i < large.size() && i < small.size(); ++i)
        ratios.push_back(small[i] > 0 ? large[i] / small[i] : 0.0);
    return bench::checkAtMost("editKeptOverPlain: the kept edit at 16 MB over the one at 10 KB", ratios,
                              1.05) &&
           met;
}
const bench::TargetRegistration kEditTargets(&checkEdit);

bool checkSubmit(const bench::RecordingReporter& reporter) {
    bool met = true;
    for (int size : kSizes) {
        const std::string name = "submitOverHash/" + std::to_string(size);
        met = bench::checkAtMost((name + ": submit over serialising and hashing").c_str(),
                                 reporter.counterSamples(name, "submit_over_hash"), 1.5) &&
              met;
    }
    const std::string oneMegabyte = "submitOverHash/" + std::to_string(1 << 20);
    return bench::checkAtMost((oneMegabyte + ": submit ms").c_str(),
                              reporter.counterSamples(oneMegabyte, "submit_ms"), kFrameMs) &&
           met;
}
const bench::TargetRegistration kTargets(&checkSubmit);

} // namespace
