// A 200 MB loopback HTTPS download: our file transport (worker task, per-frame hand-over to the
// listener, which writes a file) against plain libcurl writing the same file from its callback.
// And 200 sequential small POSTs over one kept-alive loopback connection: our request transport
// (pooled handle, worker task per request, hand-over through the task-finished event) against
// plain libcurl easy calls on one handle.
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

void ourPosts(benchmark::State& state) {
    PostCounter counter;
    NetworkAPI* api = NetworkAPI::create(0, &counter);
    counter.api = api;
    GSProtocol::Queue queue = {};
    queue.timeout = 10;
    DataBuffer body;
    DataBuffer response;
    body.reallocBuffer(sizeof(kPostBody), false);
    memcpy(body.data, kPostBody, sizeof(kPostBody) - 1);
    body.size = sizeof(kPostBody) - 1;
    GSProtocol::Request request;
    request.queue = &queue;
    request.url.assignTruncated(server().url("/post/echo").c_str());
    request.bodyBuffer = &body;
    request.responseBuffer = &response;
    for (auto _ : state) {
        for (int i = 0; i < kNumPosts; ++i) {
            counter.finished = false;
            if (!api->createRequest(&request)) {
                state.SkipWithError("could not start");
                break;
            }
            while (!counter.finished) { // frames without sleeping: the transport's own latency
                task::update(0.0f);
                api->update(0.0f);
                std::this_thread::yield();
            }
            if (!counter.ok) state.SkipWithError("post failed");
        }
    }
    NetworkAPI::destroyAPI(api);
    body.freeMemory();
    response.freeMemory();
    state.SetItemsProcessed(int64_t(state.iterations()) * kNumPosts);
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Plain libcurl on one handle, sending the same request as our transport (its user agent
// included: the server reads every header line); onThread runs each call on a thread of its own,
// to show what a thread start per request would cost.
void postWithCurl(benchmark::State& state, bool onThread) {
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type:application/octet-stream");
    headers = curl_slist_append(headers, "Expect:");
    const std::string url = server().url("/post/echo");
    std::string answer;
    for (auto _ : state) {
        for (int i = 0; i < kNumPosts; ++i) {
            answer.clear();
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_CAINFO, server().caFile().c_str());
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, kPostBody);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(sizeof(kPostBody) - 1));
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_USERAGENT, "kiv");
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
            CURLcode res = CURLE_OK;
            if (onThread) {
                std::thread worker([&] { res = curl_easy_perform(curl); });
                worker.join();
            } else {
                res = curl_easy_perform(curl);
            }
            if (res != CURLE_OK || answer.size() != sizeof(kPostBody) - 1) state.SkipWithError("post failed");
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNumPosts);
}

void curlPosts(benchmark::State& state) {
    postWithCurl(state, false);
}

void curlThreadPosts(benchmark::State& state) {
    postWithCurl(state, true);
}

// Each pass runs ours and libcurl's one after the other. A pass of POSTs lasts a few hundred
// milliseconds, so one stolen time slice moves its ratio by a few percent at most.
constexpr int kPostRounds = 10;
BENCHMARK(ourPosts)->Unit(benchmark::kMillisecond)->Iterations(kPostRounds)->UseRealTime();
BENCHMARK(curlPosts)->Unit(benchmark::kMillisecond)->Iterations(kPostRounds)->UseRealTime();
BENCHMARK(curlThreadPosts)->Unit(benchmark::kMillisecond)->Iterations(kPostRounds)->UseRealTime();
BENCHMARK(ourDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(curlDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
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
    const bool posts = bench::checkAtMost("200 kept-alive POSTs, ours over libcurl",
                                          bench::pairedRatios(reporter, "ourPosts", "curlPosts"), 1.2);
    const bool download =
        bench::checkAtMost("200 MB download, ours over libcurl",
                           bench::pairedRatios(reporter, "ourDownload", "curlDownload"), 1.1);
    const bench::Spread thread =
        bench::spreadOf(bench::pairedRatios(reporter, "ourPosts", "curlThreadPosts"));
    if (thread.count)
        printf("200 kept-alive POSTs, ours over libcurl with a thread per call: median %.3f, spread "
               "%.3f..%.3f\n",
               thread.median, thread.low, thread.high);
    benchmark::Shutdown();
    task::shutdown();
    vary::shutdown();
    return bench::exitCode(reporter, posts && download);
}
