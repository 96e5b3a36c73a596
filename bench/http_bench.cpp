// A 200 MB loopback HTTPS download: our file transport (worker task, per-frame hand-over to the
// listener, which writes a file) against plain libcurl writing the same file from its callback.
// And rounds of 200 sequential small POSTs over one kept-alive loopback connection, ours and
// libcurl's in turn: our request transport (pooled handle, worker task per request, hand-over
// through the task-finished event) against plain libcurl easy calls on one handle, on quiet cores
// and beside a busy loop on each of the program's cores. The program keeps to at most eight cores.
#include "native/core/event.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/network_api.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/network/stream/network_stream_api.h"
#include "tests/support/https_server.h"
#include "bench/targets.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr long kFileSize = 200L << 20;

test::HttpsServer& server() {
    static test::HttpsServer instance;
    return instance;
}

std::string fileUrl() {
    return server().url("/fill/" + std::to_string(kFileSize));
}

class FileWriter : public NetworkStreamAPI::Listener {
public:
    FILE* file = nullptr;
    bool finished = false;
    bool ok = false;
    long written = 0;

    void onRequestFinished(NetworkStreamAPI::Request*, int errorCode, int httpCode, const char*,
                           int) override {
        finished = true;
        ok = errorCode == NetworkStreamAPI::ecOk && httpCode == 200;
    }
    void onRequestData(NetworkStreamAPI::Request*, const char* data, unsigned size) override {
        written += long(fwrite(data, 1, size, file));
    }
    void onRequestProgress(NetworkStreamAPI::Request*, int, int) override {}
};

void ourDownload(benchmark::State& state) {
    FileWriter writer;
    NetworkStreamAPI* api = NetworkStreamAPI::create(0, &writer);
    for (auto _ : state) {
        writer = FileWriter();
        writer.file = fopen("bench_ours.bin", "wb");
        if (!writer.file || !api->createRequest(NetworkStreamAPI::Request::tDownload, fileUrl().c_str(),
                                                nullptr, 0, nullptr, 0)) {
            state.SkipWithError("could not start");
            break;
        }
        while (!writer.finished) {
            task::update(0.0f);
            api->update(0.0f);
            task::sleep(1); // frames, not a busy loop
        }
        fclose(writer.file);
        if (!writer.ok || writer.written != kFileSize) state.SkipWithError("download failed");
    }
    NetworkStreamAPI::destroyAPI(api);
    remove("bench_ours.bin");
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}

size_t writeFile(char* data, size_t size, size_t count, void* file) {
    return fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

void curlDownload(benchmark::State& state) {
    CURL* curl = curl_easy_init();
    for (auto _ : state) {
        FILE* file = fopen("bench_curl.bin", "wb");
        curl_easy_setopt(curl, CURLOPT_URL, fileUrl().c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, server().caFile().c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        CURLcode res = file ? curl_easy_perform(curl) : CURLE_WRITE_ERROR;
        long size = file ? ftell(file) : 0;
        if (file) fclose(file);
        if (res != CURLE_OK || size != kFileSize) state.SkipWithError("download failed");
    }
    curl_easy_cleanup(curl);
    remove("bench_curl.bin");
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
}

constexpr int kNumPosts = 200;
constexpr int kFrameMicroseconds = 16667;
const char kPostBody[] = "a small request body of sixty-four bytes, as a game request is..";

class PostCounter : public NetworkAPI::Listener {
public:
    NetworkAPI* api = nullptr;
    bool finished = false;
    bool ok = false;

    void onRequestFinished(GSProtocol::Request* request, int errorCode, int httpCode, const char*,
                           int) override {
        finished = true;
        ok = errorCode == NetworkAPI::ecOk && httpCode == 200 &&
             request->responseBuffer->size == sizeof(kPostBody) - 1;
        api->releaseRequest(request);
    }
};

// Our transport: one request after another, each answered before the next starts.
class OurPoster {
public:
    OurPoster() {
        mApi = NetworkAPI::create(0, &mCounter);
        mCounter.api = mApi;
        mQueue.timeout = 10;
        mBody.reallocBuffer(sizeof(kPostBody), false);
        memcpy(mBody.writable(false), kPostBody, sizeof(kPostBody) - 1);
        mBody.size = sizeof(kPostBody) - 1;
        mRequest.queue = &mQueue;
        mRequest.url.assignTruncated(server().url("/post/echo").c_str());
        mRequest.bodyBuffer = &mBody;
        mRequest.responseBuffer = &mResponse;
    }
    ~OurPoster() {
        NetworkAPI::destroyAPI(mApi);
        mBody.freeMemory();
        mResponse.freeMemory();
    }
    OurPoster(const OurPoster&) = delete;
    OurPoster& operator=(const OurPoster&) = delete;

    // kNumPosts requests; false when one could not start or failed.
    bool round() {
        for (int i = 0; i < kNumPosts; ++i) {
            mCounter.finished = false;
            if (!mApi->createRequest(&mRequest)) return false;
            // Frames that wait for a task's end rather than for the display: the transport's own
            // latency.
            for (;;) {
                task::update(0.0f);
                mApi->update(0.0f);
                if (mCounter.finished) break;
                task::waitForEnd(kFrameMicroseconds);
            }
            if (!mCounter.ok) return false;
        }
        return true;
    }

private:
    PostCounter mCounter;
    NetworkAPI* mApi = nullptr;
    GSProtocol::Queue mQueue = {};
    DataBuffer mBody;
    DataBuffer mResponse;
    GSProtocol::Request mRequest;
};

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Plain libcurl on one handle, sending the same request as our transport (its user agent
// included: the server reads every header line); onThread runs each call on a thread of its own,
// to show what a thread start per request would cost.
class CurlPoster {
public:
    explicit CurlPoster(bool onThread) : mOnThread(onThread) {
        mCurl = curl_easy_init();
        mHeaders = curl_slist_append(nullptr, "Content-Type:application/octet-stream");
        mHeaders = curl_slist_append(mHeaders, "Expect:");
    }
    ~CurlPoster() {
        curl_slist_free_all(mHeaders);
        curl_easy_cleanup(mCurl);
    }
    CurlPoster(const CurlPoster&) = delete;
    CurlPoster& operator=(const CurlPoster&) = delete;

    bool round() {
        for (int i = 0; i < kNumPosts; ++i) {
            mAnswer.clear();
            curl_easy_setopt(mCurl, CURLOPT_URL, mUrl.c_str());
            curl_easy_setopt(mCurl, CURLOPT_CAINFO, server().caFile().c_str());
            curl_easy_setopt(mCurl, CURLOPT_POST, 1L);
            curl_easy_setopt(mCurl, CURLOPT_POSTFIELDS, kPostBody);
            curl_easy_setopt(mCurl, CURLOPT_POSTFIELDSIZE, long(sizeof(kPostBody) - 1));
            curl_easy_setopt(mCurl, CURLOPT_HTTPHEADER, mHeaders);
            curl_easy_setopt(mCurl, CURLOPT_USERAGENT, "kiv");
            curl_easy_setopt(mCurl, CURLOPT_WRITEFUNCTION, &collect);
            curl_easy_setopt(mCurl, CURLOPT_WRITEDATA, &mAnswer);
            CURLcode res = CURLE_OK;
            if (mOnThread) {
                std::thread worker([&] { res = curl_easy_perform(mCurl); });
                worker.join();
            } else {
                res = curl_easy_perform(mCurl);
            }
            if (res != CURLE_OK || mAnswer.size() != sizeof(kPostBody) - 1) return false;
        }
        return true;
    }

private:
    const bool mOnThread;
    CURL* mCurl = nullptr;
    curl_slist* mHeaders = nullptr;
    const std::string mUrl = server().url("/post/echo");
    std::string mAnswer;
};

constexpr int kMaxCores = 8;
std::vector<int> gCores; // the cores the program keeps to

// Keeps the program, and every thread it starts from now on, to the first kMaxCores cores it may
// run on; answers them, empty when the affinity cannot be read or set.
std::vector<int> keepToCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return {};
    std::vector<int> cores;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    for (int core = 0; core < CPU_SETSIZE && int(cores.size()) < kMaxCores; ++core) {
        if (!CPU_ISSET(core, &allowed)) continue;
        cores.push_back(core);
        CPU_SET(core, &kept);
    }
    if (sched_setaffinity(0, sizeof(kept), &kept) != 0) return {};
    return cores;
}

// One thread spinning on each given core, at the program's own priority, while it lives.
class BusyLoops {
public:
    explicit BusyLoops(const std::vector<int>& cores) {
        for (int core : cores)
            mThreads.emplace_back([this, core] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(core, &one);
                pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
                unsigned long turns = 0;
                while (!mStop.load(std::memory_order_relaxed))
                    ++turns;
                benchmark::DoNotOptimize(turns);
            });
    }
    ~BusyLoops() {
        mStop = true;
        for (std::thread& thread : mThreads)
            thread.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> mStop{false};
    std::vector<std::thread> mThreads;
};

// Each round's ours over libcurl's, paired within the round, over every pass: a target is judged
// on their median, which one stolen time slice or a slow first round does not move.
bench::Samples gQuietRounds, gLoadedRounds;

// Ours and libcurl's take turns round by round, each timed apart and in both orders, so that
// both meet the same placement of their threads and the same load; the counters give the pass's
// ratio, `rounds` takes each round's.
void postsInTurn(benchmark::State& state, bench::Samples* rounds) {
    using Clock = std::chrono::steady_clock;
    OurPoster ours;
    CurlPoster curl(false);
    Clock::duration ourTime{}, curlTime{};
    bool oursFirst = true;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        bool ok = oursFirst ? ours.round() : curl.round();
        const Clock::time_point middle = Clock::now();
        ok = (oursFirst ? curl.round() : ours.round()) && ok;
        const Clock::time_point end = Clock::now();
        const Clock::duration ourRound = oursFirst ? middle - start : end - middle;
        const Clock::duration curlRound = oursFirst ? end - middle : middle - start;
        ourTime += ourRound;
        curlTime += curlRound;
        oursFirst = !oursFirst;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!ok) {
            state.SkipWithError("post failed");
            break;
        }
        if (curlRound.count() > 0) rounds->push_back(double(ourRound.count()) / double(curlRound.count()));
    }
    bench::setTimePair(state, "ours_ms", ourTime, "curl_ms", curlTime, "ours_over_curl");
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kNumPosts);
}

void postsOnQuietCores(benchmark::State& state) {
    postsInTurn(state, &gQuietRounds);
}

// The same beside a busy loop on each of the program's cores: a thread that waits by spinning or
// yielding keeps taking its share there while the one it waits for queues for the processor.
void postsBesideLoad(benchmark::State& state) {
    BusyLoops load(gCores);
    postsInTurn(state, &gLoadedRounds);
}

void curlThreadPosts(benchmark::State& state) {
    CurlPoster curl(true);
    for (auto _ : state)
        if (!curl.round()) {
            state.SkipWithError("post failed");
            break;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNumPosts);
}

// A round of POSTs lasts some tens of milliseconds: 100 paired rounds over the five passes.
constexpr int kPostRounds = 20;
BENCHMARK(postsOnQuietCores)->Unit(benchmark::kMillisecond)->Iterations(kPostRounds)->UseManualTime();
BENCHMARK(postsBesideLoad)->Unit(benchmark::kMillisecond)->Iterations(kPostRounds)->UseManualTime();
BENCHMARK(curlThreadPosts)->Unit(benchmark::kMillisecond)->Iterations(kPostRounds)->UseRealTime();
BENCHMARK(ourDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(curlDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Before the server's threads and the task workers start: they keep to the same cores.
    gCores = keepToCores();
    if (gCores.empty()) {
        fprintf(stderr, "the program could not keep to its cores\n");
        return 1;
    }
    std::string coreList;
    for (int core : gCores)
        coreList += (coreList.empty() ? "" : ",") + std::to_string(core);
    printf("kept to %zu cores: %s\n", gCores.size(), coreList.c_str());
    event::init();
    vary::init();
    vary::QueueInfo info = {24, 0.0f, 0.05f, "ENGINE_VARY_APP_QUEUE"};
    vary::createQueue(0, info);
    task::init();
    if (!server().running()) {
        fprintf(stderr, "the HTTPS server did not start\n");
        return 1;
    }
    kiv_curl::setCaFile(server().caFile().c_str());

    bench::RecordingReporter reporter;
    bench::runPasses(reporter, 5);
    const bool posts = bench::checkAtMost("200 kept-alive POSTs, ours over libcurl", gQuietRounds, 1.2);
    const std::string loaded = "200 kept-alive POSTs beside " + std::to_string(gCores.size()) +
                               " busy loops on its cores, ours over libcurl";
    const bool postsLoaded = bench::checkAtMost(loaded.c_str(), gLoadedRounds, 2.0);
    const bool download =
        bench::checkAtMost("200 MB download, ours over libcurl",
                           bench::pairedRatios(reporter, "ourDownload", "curlDownload"), 1.1);
    // Ours per round against a thread started per call, paired within each pass.
    const bench::Samples ourMs = reporter.counterSamples("postsOnQuietCores", "ours_ms");
    const bench::Samples threadSeconds = reporter.secondsSamples("curlThreadPosts");
    bench::Samples threadRatios;
    for (size_t i = 0; i < std::min(ourMs.size(), threadSeconds.size()); ++i)
        if (threadSeconds[i] > 0) threadRatios.push_back(ourMs[i] / 1000.0 / threadSeconds[i]);
    const bench::Spread thread = bench::spreadOf(threadRatios);
    if (thread.count)
        printf("200 kept-alive POSTs, ours over libcurl with a thread per call: median %.3f, spread "
               "%.3f..%.3f\n",
               thread.median, thread.low, thread.high);
    benchmark::Shutdown();
    task::shutdown();
    vary::shutdown();
    return bench::exitCode(reporter, posts && postsLoaded && download);
}
