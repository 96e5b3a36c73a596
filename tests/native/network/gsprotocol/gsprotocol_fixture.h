// The game-server client set up for a test server: platform parameters, an account, the engine
// queues and a recorder of everything the client announces.
#pragma once

#include "native/core/event.h"
#include "native/core/platform.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/math/random.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/stream/impl/kiv_curl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gs_test {

inline bool fakeParam(int id, char* buffer, int size) {
    snprintf(buffer, size_t(size), "param%d", id);
    return true;
}

inline const char* testAccountId() {
    return "account-7";
}

// One announcement of the client, copied while its record was valid.
struct Notice {
    uint8_t id = 0;
    GSProtocol::Request* request = nullptr;
    GSProtocol::Queue* queue = nullptr;
    std::string url;
    int status = -1;
    int errorCode = 0;
    std::string errorName;
    std::string errorMessage;
    std::string data;
    int resultCode = 0;
    int attempts = 0;
    bool hasInfo = false;
    std::string infoText; // the "text" member of a plist payload
    int state = -1;       // of a connection-state notice
};

class NoticeRecorder : public event::Listener {
public:
    std::vector<Notice> notices;
    std::function<void(const Notice&)> onNotice;

    void onEvent(uint8_t eventId, void* data) override {
        Notice n;
        n.id = eventId;
        if (eventId == EVENT_GS_REQUEST_FINISHED || eventId == EVENT_GS_REQUEST_RETRY) {
            const GSProtocol::Response& r = *static_cast<GSProtocol::Response*>(data);
            n.request = r.request;
            n.queue = r.queue;
            n.url = r.url;
            n.status = r.status;
            n.errorCode = r.errorCode;
            n.errorName = r.errorName;
            n.errorMessage = r.errorMessage;
            if (r.data) n.data.assign(static_cast<const char*>(r.data), r.dataSize);
            n.resultCode = r.resultCode;
            n.attempts = r.attempts;
            n.hasInfo = r.info.isValid();
            if (n.hasInfo) n.infoText = r.info.getElement("text").getString("");
        } else if (eventId == EVENT_GS_QUEUE_EMPTY) {
            n.queue = static_cast<GSProtocol::Queue*>(data);
        } else if (eventId == EVENT_GS_CONNECTION_STATE) {
            const GSProtocol::ConnectionState& s = *static_cast<GSProtocol::ConnectionState*>(data);
            n.state = s.state;
            n.url = s.url;
        }
        notices.push_back(n);
        if (onNotice) onNotice(notices.back());
    }

    std::vector<Notice> of(uint8_t id) const {
        std::vector<Notice> out;
        for (const Notice& n : notices)
            if (n.id == id) out.push_back(n);
        return out;
    }
    // The first completion of that handle. A released handle's address may be reused: clear the
    // notices before making the next request.
    const Notice* finished(GSProtocol::Request* request) const {
        for (const Notice& n : notices)
            if (n.id == EVENT_GS_REQUEST_FINISHED && n.request == request) return &n;
        return nullptr;
    }
};

inline const uint8_t kNoticeIds[] = {EVENT_GS_REQUEST_FINISHED, EVENT_GS_QUEUE_EMPTY,
                                     EVENT_GS_CONNECTION_STATE, EVENT_GS_REQUEST_RETRY};

// Starts the client against baseURL, trusting caFile. Subclasses give the server.
class GSProtocolFixture : public testing::Test {
protected:
    void startClient(const std::string& baseURL, const std::string& caFile) {
        event::init();
        vary::init();
        vary::QueueInfo info = {24, 0.0f, 10.0f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, info));
        task::init();
        kiv_curl::setCaFile(caFile.c_str());
        platform::setGetParamCallback(&fakeParam);
        GSProtocol::InfoSources sources;
        sources.accountId = &testAccountId;
        GSProtocol::setInfoSources(sources);
        GSProtocol::setDeviceIds("device-1", "second", "third");
        ASSERT_TRUE(GSProtocol::setBaseURL(baseURL.c_str()));
        ASSERT_TRUE(GSProtocol::init());
        event::send(116, nullptr); // the account service announces the account
        for (uint8_t id : kNoticeIds)
            event::registerListener(id, &recorder);
        math::seedRandom(7);
        started = true;
    }
    void TearDown() override {
        if (!started) return;
        for (uint8_t id : kNoticeIds)
            event::unregisterListener(id, &recorder);
        GSProtocol::shutdown();
        GSProtocol::_resetInfo();
        task::shutdown();
        vary::shutdown();
        event::_reset();
        platform::reset();
        kiv_curl::setCaFile(nullptr);
    }

    // One frame of dt seconds through the engine's update queues.
    void frame(float dt = 0.016f) {
        vary::update(dt);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool pumpUntil(const std::function<bool()>& pred, float dt = 0.016f, int seconds = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            frame(dt);
            if (pred()) return true;
        }
        return false;
    }
    bool pumpFinished(GSProtocol::Request* request, float dt = 0.016f) {
        return pumpUntil([&] { return recorder.finished(request) != nullptr; }, dt);
    }
    void pumpFor(int milliseconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until)
            frame();
    }

    NoticeRecorder recorder;
    bool started = false;
};

} // namespace gs_test
