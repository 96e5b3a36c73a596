// plist loading: our XML reader against libplist's XML parser on the same ~1 MB document, and our
// binary reader on the same tree. A load is timed from the bytes to the finished tree; freeing the
// tree is outside the timing (and measured on its own for ours).
#include "native/core/memory.h"
#include "native/core/plist/plist.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdio>
#include <map>
#include <string>
#include "bench/lcg.h"
#include "bench/recording_reporter.h"
#include "bench/targets.h"

namespace {

using bench::Lcg;

const char* const kWords[] = {"alpha", "bravo",  "charlie", "delta", "echo", "foxtrot",  "golf",  "hotel",
                              "india", "juliet", "kilo",    "lima",  "mike", "november", "oscar", "papa"};

std::string words(Lcg& rng, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += kWords[rng.below(16)];
    }
    return text;
}

// Config-like records: nested dicts and arrays of strings, integers, floats and booleans.
void addRecord(plist::Elem parent, Lcg& rng, int index) {
    char key[32];
    snprintf(key, sizeof(key), "record_%05d", index);
    plist::Elem record = parent.addDict(key);
    record.addInt("id", int32_t(rng.next()));
    record.addString("name", words(rng, 2).c_str());
    record.addString("description", words(rng, 6).c_str());
    record.addFloat("scale", float(rng.below(1000)) / 8.0f);
    record.addFloat("ratio", float(rng.below(100000)) / 997.0f);
    record.addBool("enabled", rng.below(2) == 0);
    plist::Elem tags = record.addArray("tags");
    for (int i = 0, n = 2 + int(rng.below(4)); i < n; ++i)
        tags.addString(nullptr, kWords[rng.below(16)]);
    plist::Elem levels = record.addArray("levels");
    for (int i = 0, n = 3 + int(rng.below(4)); i < n; ++i) {
        plist::Elem level = levels.addDict(nullptr);
        level.addInt("cost", int32_t(rng.below(100000)));
        level.addInt("time", int32_t(rng.below(3600)));
        level.addFloat("bonus", float(rng.below(400)) / 4.0f);
    }
}

struct Documents {
    plist::Element* tree = nullptr;
    std::string xml; // without the final zero byte, which libplist does not expect
    std::string binary;
};

const Documents& documents() {
    static const Documents docs = [] {
        Documents d;
        d.tree = plist::Element::create(plist::tDict, nullptr, nullptr);
        Lcg rng(12345);
        plist::Elem root(d.tree);
        for (int i = 0; i < 800; ++i)
            addRecord(root, rng, i);
        for (bool binary : {false, true}) {
            uint32_t size = 0;
            void* buf = plist::save(d.tree, binary, &size);
            (binary ? d.binary : d.xml).assign(static_cast<const char*>(buf), binary ? size : size - 1);
            kiv_free(buf);
        }
        return d;
    }();
    return docs;
}

void ourXmlLoad(benchmark::State& state) {
    const std::string& xml = documents().xml;
    for (auto _ : state) {
        plist::Element* root = plist::load(xml.data(), uint32_t(xml.size()));
        state.PauseTiming();
        if (!root) state.SkipWithError("our XML load failed");
        plist::Element::release(root);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

void libplistXmlLoad(benchmark::State& state) {
    const std::string& xml = documents().xml;
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
        state.PauseTiming();
        if (!root) state.SkipWithError("libplist XML load failed");
        plist_free(root);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

void ourBinaryLoad(benchmark::State& state) {
    const std::string& binary = documents().binary;
    for (auto _ : state) {
        plist::Element* root = plist::load(binary.data(), uint32_t(binary.size()));
        state.PauseTiming();
        if (!root) state.SkipWithError("our binary load failed");
        plist::Element::release(root);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(documents().xml.size()));
}

// Freeing a loaded tree: one walk over its elements and the arena's blocks.
void ourTreeRelease(benchmark::State& state) {
    const std::string& binary = documents().binary;
    for (auto _ : state) {
        state.PauseTiming();
        plist::Element* root = plist::load(binary.data(), uint32_t(binary.size()));
        state.ResumeTiming();
        plist::Element::release(root);
    }
}

// Each pass runs the loads in turn; the ratios pair the loads of one pass.
BENCHMARK(ourXmlLoad)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(libplistXmlLoad)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(ourBinaryLoad)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(ourTreeRelease)->Unit(benchmark::kMillisecond)->MinTime(0.5);

bool checkLoads(const bench::RecordingReporter& reporter) {
    const bool xml = bench::checkAtMost("plist XML load, ours over libplist",
                                        bench::pairedRatios(reporter, "ourXmlLoad", "libplistXmlLoad"), 1.0);
    const bool binary =
        bench::checkAtLeast("plist load, our XML over our binary",
                            bench::pairedRatios(reporter, "ourXmlLoad", "ourBinaryLoad"), 5.0);
    return xml && binary;
}
const bench::TargetRegistration kTargets(&checkLoads);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    plist::init(); // reads and writes run under the plist lock, as in the program
    const Documents& docs = documents();
    printf("document: %zu bytes of XML, %zu bytes binary\n", docs.xml.size(), docs.binary.size());

    bench::RecordingReporter reporter;
    bench::runPasses(reporter, 5);
    const bool met = bench::checkTargets(reporter);
    benchmark::Shutdown();
    plist::Element::release(const_cast<plist::Element*>(docs.tree));
    return bench::exitCode(reporter, met);
}
