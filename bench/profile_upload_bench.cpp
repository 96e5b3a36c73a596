// Submitting the profile documents: the server document of 10 KB, 1 MB and 16 MB in binary form
// serialised, digested and handed to the upload's two requests, with the small local document
// serialised and handed to the worker that writes its file, against serialising the server
// document and hashing it with OpenSSL's MD5 alone. The frame does not wait for the disk; the file
// is checked once the run is over. Both run in turn in one benchmark per size, timed apart, and the
// counters give their ratio. Targets, checked after the run over the program's passes: the submit
// at most 1.5 times the serialising and hashing alone at every size, and a 1 MB profile submitted
// within one 33 ms frame on average.
// The requests go to a stand-in that keeps them, so no network time is measured.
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
#include <string>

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

// Script-kept records until the binary form reaches the size, or until the document's edit bound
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
    bool room = add(16);
    const uint32_t perRecord = binarySize(root) / 16 + 1;
    if (room && bytes / perRecord > 16) room = add(int(bytes / perRecord) - 16);
    while (room && binarySize(root) < bytes)
        room = add(16);
    if (room) return;
    char key[32];
    for (int i = count; i >= 0 && i > count - 64; --i) {
        snprintf(key, sizeof(key), "quest_%07d", i);
        root.removeElement(key);
    }
}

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

// The last stops short of its size, at what the server document's edit bound lets a script keep.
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
