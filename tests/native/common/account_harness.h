// Shared helpers of the account, notification and game-service tests: the storages, the engine's
// events and update queue, the game-server client against the stand-in, plain downloads against
// the HTTPS server, the configs and content packs, and the platform fakes.
#pragma once

#include "native/common/config.h"
#include "native/common/content.h"
#include "native/core/platform.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/network/stream/network_stream.h"
#include "tests/native/common/content_harness.h"
#include "tests/support/fake_services.h"
#include "tests/support/game_server.h"
#include "tests/support/https_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace account_test {

inline test::HttpsServer& files() {
    static test::HttpsServer instance;
    return instance;
}
inline test::GameServer& game() {
    static test::GameServer instance;
    return instance;
}

// Every engine event of the services, in the order sent.
struct EventLog {
    std::vector<int> ids;
    std::vector<intptr_t> values;
    std::vector<int> of(int id) const {
        std::vector<int> out;
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) out.push_back(int(values[i]));
        return out;
    }
};
inline EventLog& events() {
    static EventLog log;
    return log;
}
inline void recordEvent(uint8_t id, void* data) {
    events().ids.push_back(id);
    events().values.push_back(reinterpret_cast<intptr_t>(data));
}
constexpr uint8_t kRecordedEvents[] = {8, 32, 38, 100, 102, 103, 104, 106, 116, 117, 118};

// The connected services named in a stored account file (unscrambled and parsed here).
inline std::vector<std::string> storedServices(const std::string& fileBytes, uint8_t key) {
    std::string plain = fileBytes;
    for (size_t i = plain.size(); i-- > 1;)
        plain[i] = char(uint8_t(plain[i]) ^ uint8_t(plain[i - 1]));
    if (!plain.empty()) plain[0] = char(uint8_t(plain[0]) ^ key);
    std::vector<std::string> out;
    if (plain.size() < 49) return out;
    plist::Element* root = plist::load(plain.data() + 33, uint32_t(plain.size() - 33));
    plist::Elem services = plist::Elem(root).getElement("Services");
    for (uint32_t i = 0; i < services.getNumElems(); ++i)
        out.emplace_back(services.getElementAt(i).getName());
    plist::Element::release(root);
    return out;
}

class ServicesFixture : public content_test::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        events() = EventLog();
        fake = std::make_unique<test::FakeServices>();
        ASSERT_TRUE(files().running());
        ASSERT_TRUE(game().running());
        files().clearFiles();
        game().reset();
        scratch.write("ca.pem", readFile(files().caFile()) + "\n" + readFile(game().caFile()));
        kiv_curl::setCaFile(scratch.file("ca.pem").c_str());
        GSProtocol::setDeviceIds("device-a", "second", "third");
        ASSERT_TRUE(GSProtocol::setBaseURL(game().baseURL().c_str()));
        ASSERT_TRUE(GSProtocol::init());
        ASSERT_TRUE(network_stream::init());
        config::init();
        content::init();
        for (uint8_t id : kRecordedEvents)
            event::registerCallback(id, &recordEvent);
    }
    void TearDown() override {
        for (uint8_t id : kRecordedEvents)
            event::unregisterCallback(id, &recordEvent);
        content::shutdown();
        config::shutdown();
        network_stream::shutdown();
        GSProtocol::shutdown();
        GSProtocol::_resetInfo();
        fake.reset();
        platform::reset();
        kiv_curl::setCaFile(nullptr);
        StorageFixture::TearDown();
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs frames (update queues and the fakes' answers) until pred holds.
    bool pumpUntil(const std::function<bool()>& pred, int seconds = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            vary::update(0.016f);
            fake->pump();
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Runs frames until the stand-in has seen count requests and their answers have arrived.
    bool pumpRequests(size_t count) {
        return pumpUntil(
            [count] { return game().requestCount() >= count && !GSProtocol::hasPendingRequests(); });
    }

    std::unique_ptr<test::FakeServices> fake;
};

} // namespace account_test
