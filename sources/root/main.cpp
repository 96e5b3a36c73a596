// Program entry. Until the platform layer exists it runs the engine core on its own: start-up,
// events, a few frames of the update queues, a plist document written and read back in both
// forms, digests, and shut-down.
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"

#include <cstdio>

namespace {

constexpr int kAppQueue = 0;
constexpr int kFrames = 5;
int gFrames = 0;

void onFrame(float dt) {
    ++gFrames;
    KIV_LOG_INFO("frame %d, dt %.4f s\n", gFrames, dt);
}

void onEvent(uint8_t id, void* data) {
    KIV_LOG_INFO("event %u with data %ld\n", id, (long)(intptr_t)data);
}

bool roundTrip(plist::Element* root, bool binary) {
    uint32_t size = 0;
    void* bytes = plist::save(root, binary, &size);
    if (!bytes) return false;
    plist::Element* loaded = plist::load(bytes, size);
    SimpleString<33> digest;
    tools::getMD5Hex(bytes, (int32_t)size, digest);
    KIV_LOG_INFO("%s form: %u bytes, md5 %s, read back: %s\n", binary ? "binary" : "XML", size,
                 digest.c_str(), loaded ? "yes" : "no");
    kiv_free(bytes);
    plist::Element::release(loaded);
    return loaded != nullptr;
}

} // namespace

int main() {
    KIV_LOG_INFO("Hello world!\n");
    prerequisites::init();
    kiv_time::init();
    vary::init();
    event::init();
    plist::init();

    event::registerCallback(EVENT_APP_ACTIVATED, &onEvent);
    event::send(EVENT_APP_ACTIVATED, nullptr);

    vary::QueueInfo info = {64, 0.0f, 0.1f, "ENGINE_VARY_APP_QUEUE"};
    vary::createQueue(kAppQueue, info);
    vary::addVaryHandler(&onFrame, kAppQueue);
    for (int i = 0; i < kFrames; ++i)
        vary::update(1.0f / 30.0f);

    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem doc(root);
    doc.addString("caption", "ORLQ v4.0.1");
    plist::Elem network = doc.addDict("network");
    network.addInt("chat_lifetime_in_bg", 300);
    network.addFloat("timeout", 12.5f);
    bool ok = roundTrip(root, false) && roundTrip(root, true);
    KIV_LOG_INFO("network.chat_lifetime_in_bg = %d\n",
                 doc.getElementByPath("network.chat_lifetime_in_bg").getInt(0));
    plist::Element::release(root);

    event::unregisterCallback(EVENT_APP_ACTIVATED, &onEvent);
    vary::removeVaryHandler(&onFrame);
    plist::shutdown();
    event::shutdown();
    vary::shutdown();
    kiv_time::shutdown();
    prerequisites::shutdown();
    return ok && gFrames == kFrames ? 0 : 1;
}
