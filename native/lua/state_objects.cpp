#include "native/lua/state_objects.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/lua/luakiv.h"

#include <cstring>
#include <vector>

namespace luaKiv {

struct StateObjectsAccess {
    static uint8_t group(const StateClass& cls) { return cls.mGroup; }
    static void setGroup(StateClass& cls, uint8_t group) { cls.mGroup = group; }
    static bool& capLogged(StateClass& cls) { return cls.mCapLogged; }
    static void end(const StateClass& cls, void* object) { cls.mEnd(object); }
};

namespace {

using Access = StateObjectsAccess;

struct Entry {
    ObjectHandle handle;
    uint64_t serial; // the mark it was handed at
    uint8_t group;
};

// The classes by count group; filled during static initialisation.
StateClass* gClasses[kCountGroups] = {};
uint8_t gNumGroups = 1; // group 0 is none

std::vector<Entry> gEntries;
uint64_t gHanded = 0; // objects handed since the process started: each entry's serial

uint32_t liveTotal() {
    uint32_t total = 0;
    for (uint8_t group = 1; group < gNumGroups; ++group)
        total += getCountedObjects(group);
    return total;
}

// Drops the entries whose objects are gone, keeping the order: at most twice what lives plus a
// few stay listed, so the list holds no more than its objects and each hand costs a constant.
void dropDeadEntries() {
    size_t kept = 0;
    for (const Entry& entry : gEntries)
        if (resolveHandle(entry.handle)) gEntries[kept++] = entry;
    gEntries.resize(kept);
}

} // namespace

StateClass::StateClass(const char* name, uint32_t cap, const char* why, const char* freedBy,
                       void (*end)(void* object))
    : mName(name), mCap(cap), mWhy(why), mFreedBy(freedBy), mEnd(end) {
    if (!KIV_ASSERT_MSG(gNumGroups < kCountGroups, "a count group for each script object class")) return;
    mGroup = gNumGroups++;
    gClasses[mGroup] = this;
}

uint32_t StateClass::liveCount() const {
    return mGroup ? getCountedObjects(mGroup) : 0;
}

bool StateClass::hasRoom(const char* factory) {
    if (liveCount() < mCap) {
        mCapLogged = false;
        return true;
    }
    if (!mCapLogged)
        KIV_LOG_WARNING(
            "%s: this script state holds %u live %s, the most it may (%s); none is made until one is "
            "freed with %s\n",
            factory ? factory : "", unsigned(mCap), mName, mWhy, mFreedBy);
    mCapLogged = true;
    return false;
}

// Lists the object make gave with the current state. make may itself have filled the class (a
// make that hands others of its class): then the object is ended and nothing is listed.
void* makeForState(StateClass& cls, const char* factory, CallRef<void*> make) {
    if (!cls.hasRoom(factory)) return nullptr;
    void* object = make();
    if (!object) return nullptr;
    const ObjectHandle handle = attachObject(object);
    if (!handle.isSet()) return nullptr; // an ended object
    if (!cls.hasRoom(factory)) {
        Access::end(cls, object);
        return nullptr;
    }
    if (countObject(handle, Access::group(cls))) {
        if (gEntries.size() >= 2 * size_t(liveTotal()) + 64) dropDeadEntries();
        gEntries.push_back(Entry{handle, ++gHanded, Access::group(cls)});
    } // else listed already: make gave an object the state holds
    return object;
}

uint64_t getStateMark() {
    return gHanded;
}

void forEachHandedSince(uint64_t mark, const StateClass& cls, void (*visit)(void* object)) {
    const uint8_t group = Access::group(cls);
    // A visit may hand more: the entries are read by index, up to the count there was at the start.
    const size_t count = gEntries.size();
    for (size_t i = 0; i < count && i < gEntries.size(); ++i) {
        const Entry entry = gEntries[i];
        if (entry.serial <= mark || entry.group != group) continue;
        if (void* object = resolveHandle(entry.handle)) visit(object);
    }
}

void endStateObjects() {
    if (!KIV_REPORT_MSG(!getLuaState(), "the script objects end after their state closed")) return;
    // An end may hand nothing (no state runs), but it may end other listed objects (an element's
    // subtree): each entry is resolved at its turn.
    std::vector<Entry> entries;
    entries.swap(gEntries);
    for (const Entry& entry : entries) {
        StateClass* cls = gClasses[entry.group];
        void* object = resolveHandle(entry.handle);
        if (!cls || !object) continue;
        Access::end(*cls, object);
        // What lives on (an owner outside the state holds it) no longer counts as the state's.
        uncountObject(entry.handle);
    }
    for (uint8_t group = 1; group < gNumGroups; ++group)
        if (gClasses[group]) Access::capLogged(*gClasses[group]) = false;
    KIV_REPORT_MSG(liveTotal() == 0 && gEntries.empty(), "a closed state's script objects are ended");
}

int getStateObjectEntries() {
    return int(gEntries.size());
}

const StateClass* findStateClass(const char* name) {
    for (uint8_t group = 1; group < gNumGroups; ++group)
        if (gClasses[group] && name && std::strcmp(gClasses[group]->getName(), name) == 0)
            return gClasses[group];
    return nullptr;
}

} // namespace luaKiv
