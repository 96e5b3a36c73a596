// The disk ledger's costs: a write through the door (its ask beside the old size, the temporary
// file, the rename) against the same write done by hand, and the start's walk over the three
// storages at its cap of entries against a plain walk of the same trees.
#include "native/core/disk_ledger.h"
#include "native/core/file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/recording_reporter.h"
#include "bench/targets.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kWriteBytes = 4096;
// The walk's trees: the cap's entries in folders of the documents, the cache and the persistent
// storage, each folder far below a folder's cap; room is left for the writes' files.
constexpr int kWalkedStorages[] = {file::stDocuments, file::stCache, file::stPersistentStorage};
constexpr int kFoldersPerStorage = 50;
constexpr int kFolders = kFoldersPerStorage * 3;
constexpr int kFilesPerFolder = (int(disk::kWalkEntries) - kFolders - 16) / kFolders;
static_assert(kFilesPerFolder < int(disk::kWalkFolderEntries), "no folder stops the walk");

struct Storages {
    test::TempDir dir;
    std::string roots[file::numStorageTypes];
    Storages() {
        const char* names[file::numStorageTypes] = {"data", "documents", "storage", "cache",
                                                    "",     "",          "public"};
        file::Setup setup = {};
        for (int i = 0; i < file::numStorageTypes; ++i) {
            if (*names[i]) {
                roots[i] = dir.file(names[i]);
                mkdir(roots[i].c_str(), 0755);
            }
            setup.roots[i] = roots[i].c_str();
        }
        setup.mainArchivePath = "";
        setup.patchArchivePath = "";
        file::init(setup);
        // The walk's tree is of no kind's size: the script saves' share is opened to it.
        disk::_setShare(disk::Kind::scriptSaves, 1ull << 40, 1u << 20);
        const std::string bytes(16, 'w');
        for (int f = 0; f < kFolders; ++f) {
            const int storage = kWalkedStorages[f / kFoldersPerStorage];
            const std::string folder = roots[storage] + "/walk" + std::to_string(f);
            mkdir(folder.c_str(), 0755);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::string path = folder + "/" + std::to_string(i) + ".plist";
                if (FILE* out = std::fopen(path.c_str(), "wb")) {
                    std::fwrite(bytes.data(), 1, bytes.size(), out);
                    std::fclose(out);
                }
            }
        }
    }
};

Storages& storages() {
    static Storages instance;
    return instance;
}

const std::string& payload() {
    static const std::string bytes(kWriteBytes, 'd');
    return bytes;
}

void doorWrite(benchmark::State& state) {
    storages();
    for (auto _ : state)
        if (!file::writeData(file::stDocuments, "bench.plist", file::Reader::Document, payload().data(),
                             uint32_t(payload().size()), true, false))
            state.SkipWithError("the door refused the write");
}

// The same file's write by hand: a temporary file written and renamed over the old one.
void handWrite(benchmark::State& state) {
    const std::string target = storages().roots[file::stDocuments] + "/hand.plist";
    const std::string temp = target + ".tmp";
    for (auto _ : state) {
        FILE* out = std::fopen(temp.c_str(), "wb");
        std::fwrite(payload().data(), 1, payload().size(), out);
        std::fclose(out);
        benchmark::DoNotOptimize(std::rename(temp.c_str(), target.c_str()));
    }
}

void walkAtCap(benchmark::State& state) {
    storages();
    for (auto _ : state)
        disk::walkAtStart();
    double files = 0;
    for (int k = 0; k < disk::kKinds; ++k) {
        files += double(disk::filesOf(disk::Kind(k)));
        if (!disk::counted(disk::Kind(k))) state.SkipWithError("the walk passed its cap");
    }
    state.counters["files"] = files;
}

uint64_t plainWalk(const std::string& folder) {
    uint64_t bytes = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        bytes += S_ISDIR(st.st_mode) ? plainWalk(path) : uint64_t(st.st_size);
    }
    closedir(dir);
    return bytes;
}

void handWalk(benchmark::State& state) {
    const Storages& s = storages();
    for (auto _ : state)
        for (int storage : kWalkedStorages)
            benchmark::DoNotOptimize(plainWalk(s.roots[storage]));
}

BENCHMARK(doorWrite)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
BENCHMARK(handWrite)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
BENCHMARK(walkAtCap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(handWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

bool checkDisk(const bench::RecordingReporter& reporter) {
    // The ask is a lock and a stat beside the write's own calls.
    const bool write = bench::checkAtMost("a write through the disk door over one by hand",
                                          bench::pairedRatios(reporter, "doorWrite", "handWrite"), 1.5);
    // The walk adds the kinds table to each entry a plain walk stats.
    const bool walk = bench::checkAtMost("the start's walk at its cap over a plain walk",
                                         bench::pairedRatios(reporter, "walkAtCap", "handWalk"), 2.0);
    return write && walk;
}
const bench::TargetRegistration kTargets(&checkDisk);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RecordingReporter reporter;
    bench::runPasses(reporter, 5);
    const bool met = bench::checkTargets(reporter);
    benchmark::Shutdown();
    file::shutdown();
    return bench::exitCode(reporter, met);
}
