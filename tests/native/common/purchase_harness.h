// Shared pieces of the purchase tests: the storages, configs and the purchase service with a fake
// store, a recorder of the service's events, a builder of the "purchases" config, and (for the
// queue) the game-server client against the loopback stand-in.
#pragma once

#include "native/common/config.h"
#include "native/common/purchase.h"
#include "native/common/purchase_queue.h"
#include "native/core/event.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/tools/tools.h"
#include "tests/native/common/content_harness.h"
#include "tests/support/fake_store.h"
#include "tests/support/game_server.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace purchase_test {

struct ItemSpec {
    std::string name = {};
    std::string win32Product = {};
    std::string defaultProduct = {};
    bool consumable = false;
    bool subscription = false;
    bool disabled = false;
    bool win32Disabled = false;
    std::string title = {};
    std::string price = {};
};

// A "purchases" config document holding the items.
inline plist::Element* purchasesConfig(const std::vector<ItemSpec>& specs) {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    const plist::Elem items = plist::Elem(root).addDict("items");
    for (const ItemSpec& s : specs) {
        const plist::Elem item = items.addDict(s.name.c_str());
        if (!s.win32Product.empty()) item.addDict("win32").addString("product", s.win32Product.c_str());
        if (!s.defaultProduct.empty()) item.addDict("default").addString("product", s.defaultProduct.c_str());
        if (s.consumable) item.addBool("consumable", true);
        if (s.subscription) item.addBool("subscription", true);
        if (s.disabled) item.addBool("disabled", true);
        if (s.win32Disabled) item.addDict("info").addDict("win32").addBool("disabled", true);
        if (!s.title.empty()) item.addString("def_title", s.title.c_str());
        if (!s.price.empty()) item.addString("def_price", s.price.c_str());
    }
    return root;
}

// One event of the purchase service, copied while its data was valid.
struct PurchaseEvent {
    uint8_t id = 0;
    int result = -1;
    std::string item;
    std::string transactionId;
};

class PurchaseRecorder : public event::Listener {
public:
    std::vector<PurchaseEvent> events;
    void onEvent(uint8_t eventId, void* data) override {
        PurchaseEvent e;
        e.id = eventId;
        if (eventId == EVENT_PURCHASE_FINISHED && data) {
            const auto& info = *static_cast<const purchase::PurchaseFinishInfo*>(data);
            e.result = info.result;
            e.item = info.item.c_str();
            e.transactionId = info.transactionId;
        }
        events.push_back(e);
    }
    std::vector<PurchaseEvent> of(uint8_t id) const {
        std::vector<PurchaseEvent> out;
        for (const PurchaseEvent& e : events)
            if (e.id == id) out.push_back(e);
        return out;
    }
};

inline const uint8_t kPurchaseEvents[] = {EVENT_PURCHASE_PRODUCT_INFO_UPDATED, EVENT_PURCHASE_FINISHED,
                                          EVENT_PURCHASE_RESTORE_FINISHED};

inline const char* testAccountId() {
    return "account-7";
}

class PurchaseFixture : public content_test::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        config::init();
        for (uint8_t id : kPurchaseEvents)
            event::registerListener(id, &recorder);
    }
    void TearDown() override {
        if (mStarted) purchase::shutdown();
        for (uint8_t id : kPurchaseEvents)
            event::unregisterListener(id, &recorder);
        if (server) {
            GSProtocol::shutdown();
            GSProtocol::_resetInfo();
            kiv_curl::setCaFile(nullptr);
        }
        config::shutdown();
        StorageFixture::TearDown();
    }

    void startService() {
        purchase::init();
        mStarted = true;
    }
    void restartService() {
        purchase::shutdown();
        purchase::init();
    }
    // Replaces the purchases config and announces it as updated.
    void setItems(const std::vector<ItemSpec>& specs) {
        ASSERT_TRUE(config::set(purchase::kPurchasesConfig, purchasesConfig(specs), ""));
        uint64_t mask = uint64_t(1) << purchase::kPurchasesConfig;
        event::send(EVENT_CONFIGS_UPDATED, &mask);
    }
    // The game-server client against a fresh loopback stand-in.
    void startServer() {
        server = std::make_unique<test::GameServer>();
        ASSERT_TRUE(server->running());
        kiv_curl::setCaFile(server->caFile().c_str());
        GSProtocol::InfoSources sources;
        sources.accountId = &testAccountId;
        GSProtocol::setInfoSources(sources);
        GSProtocol::setDeviceIds("device-1", "second", "third");
        ASSERT_TRUE(GSProtocol::setBaseURL(server->baseURL().c_str()));
        ASSERT_TRUE(GSProtocol::init());
        event::send(116, nullptr);
    }

    // One frame: the update queues, then the store's answers.
    void frame(float dt = 0.016f) {
        vary::update(dt);
        store.pump();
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
    size_t finishedCount() const { return recorder.of(EVENT_PURCHASE_FINISHED).size(); }

    test::FakeStore store;
    PurchaseRecorder recorder;
    std::unique_ptr<test::GameServer> server;

private:
    bool mStarted = false;
};

} // namespace purchase_test
