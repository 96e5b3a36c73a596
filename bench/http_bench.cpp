// A 200 MB loopback HTTPS download: our file transport (worker task, per-frame hand-over to the
// listener, which writes a file) against plain libcurl writing the same file from its callback.
#include "native/core/event.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/network/stream/network_stream_api.h"
#include "tests/support/https_server.h"
#include "bench/recording_reporter.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <string>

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

BENCHMARK(ourDownload)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseRealTime();
BENCHMARK(curlDownload)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseRealTime();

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
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.seconds("ourDownload");
    const double curl = reporter.seconds("curlDownload");
    printf("fastest repetitions: ours %.1f ms, libcurl %.1f ms\n", ours * 1e3, curl * 1e3);
    if (ours > 0 && curl > 0) {
        const double ratio = ours / curl;
        printf("200 MB download, ours / libcurl: %.3f (target <= 1.1): %s\n", ratio,
               ratio <= 1.1 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    task::shutdown();
    vary::shutdown();
    return 0;
}
