/*
 * Loads the idle configuration and turns map placements into clouds, which are stepped in queue
 * kQueue. init has to run before create, which looks the placement's type up in the loaded
 * configuration and hands each new cloud to the queue.
 */
#include "sources/gameplay/idle/idle.h"

#include "native/core/assert.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "sources/gameplay/idle/cloudobject.h"

#include <cstring>

namespace idle {
namespace {

plist::Elem gConfig;

} // namespace

void init(const char* path) {
    if (vary::hasQueue(kQueue)) shutdown(); // the clouds read the configuration they were made from
    vary::QueueInfo info{512, 0.01f, 0.25f, "GAME_IDLES_VARY_QUEUE"};
    vary::createQueue(kQueue, info);
    gConfig.destroy();
    gConfig = plist::Elem();
    uint32_t size = 0;
    void* data = path ? file::readData(0, path, file::Reader::Document, &size) : nullptr;
    if (!data) {
        KIV_LOG_INFO("file not found (%s)\n", path ? path : "");
        return;
    }
    gConfig = plist::Elem(plist::load(data, size, plist::Kept::idleConfig));
    kiv_free(data);
}

void create(plist::Elem placement) {
    const char* type = placement.getElement("type").getString("");
    if (!type) type = "";
    for (uint32_t i = 0; i < gConfig.getNumElems(); ++i) {
        plist::Elem entry = gConfig.getElementAt(i);
        const char* name = entry.getName();
        // The loop goes on after a match, so two entries named "clouds" give two clouds for one
        // placement.
        if (!name || std::strcmp(name, type) != 0) continue;
        if (!KIV_REPORT_MSG(std::strcmp(type, "clouds") == 0, "!\"Invalid idle type!\"")) return;
        if (!CloudObject::checkConfig(entry)) continue;
        CloudObject* cloud = new CloudObject(entry);
        // This place lasts only for a cloud without "moving"; otherwise the first update
        // overwrites it.
        cloud->setPosition(math::Vec2(float(placement.getElement("x").getInt(0)),
                                      float(placement.getElement("y").getInt(0))));
        // A cloud the queue refuses has no other owner, so it is freed here.
        if (!vary::add(cloud, kQueue)) cloud->destroy();
    }
}

void shutdown() {
    vary::destroyQueue(kQueue);
    gConfig.destroy();
    gConfig = plist::Elem();
}

} // namespace idle
