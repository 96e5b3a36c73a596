#include "native/core/event.h"

#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/critical_section.h"
#include "native/core/log.h"

#include <atomic>
#include <new>

namespace event {

namespace detail {
struct ListenerAccess {
    static int& numRegs(Listener* listener) { return listener->mNumRegs; }
};
} // namespace detail

namespace {

using detail::ListenerAccess;

constexpr int kNumLists = 256;

// One registration. Nodes are shared: the list holds a reference to each, and a delivery holds one
// to the node it is at, so a node unlinked during a delivery still leads to the rest of the list.
struct EventInfo {
    int refs;
    Listener* listener;     // null for a function registration
    EventCallback callback; // null for a listener registration
    EventInfo* next;        // a reference to the next node of the same id
};

void retainNode(EventInfo* node) {
    if (node) ++node->refs;
}

// Iterative, so dropping a long list does not recurse.
void releaseNode(EventInfo* node) {
    while (node && --node->refs == 0) {
        EventInfo* next = node->next;
        delete node;
        node = next;
    }
}

struct Manager {
    EventInfo* lists[kNumLists] = {}; // heads, each a reference
    bool listsExist = true;           // false between shutdown and the next init
    std::atomic<bool> enabled{false};
    task::CriticalSection* lock = nullptr;
};

// Created on first use and kept to process exit, so static initialisers may register.
Manager& manager() {
    static Manager* instance = [] {
        Manager* created = new Manager;
        created->lock = task::createCriticalSection();
        return created;
    }();
    return *instance;
}

bool matches(const EventInfo* node, Listener* listener, EventCallback callback) {
    return (node->listener && node->listener == listener) || (node->callback && node->callback == callback);
}

void registerReceiver(uint8_t eventId, Listener* listener, EventCallback callback) {
    Manager& m = manager();
    task::ScopedLock lock(m.lock);
    if (!KIV_ASSERT_MSG(listener || callback, "l || h")) return;
    if (!m.listsExist) return;
    for (EventInfo* node = m.lists[eventId]; node; node = node->next) {
        if (matches(node, listener, callback)) {
            KIV_ASSERT_MSG(false, "!\"this event already registered!\"");
            return;
        }
    }
    // The new node takes over the list's reference to the old head.
    EventInfo* node = new (std::nothrow) EventInfo{1, listener, callback, m.lists[eventId]};
    if (!node) {
        KIV_LOG_ERROR("Fail to register event %d\n", (int)eventId);
        return;
    }
    m.lists[eventId] = node;
    if (listener) ++ListenerAccess::numRegs(listener);
}

void unregisterReceiver(uint8_t eventId, Listener* listener, EventCallback callback) {
    Manager& m = manager();
    task::ScopedLock lock(m.lock);
    if (!m.listsExist) return;
    EventInfo* previous = nullptr;
    for (EventInfo* node = m.lists[eventId]; node; previous = node, node = node->next) {
        if (!matches(node, listener, callback)) continue;
        // The link takes its own reference to the next node; the unlinked node keeps its own,
        // so a delivery holding it carries on with the rest of the list.
        EventInfo*& link = previous ? previous->next : m.lists[eventId];
        link = node->next;
        retainNode(node->next);
        if (node->listener) --ListenerAccess::numRegs(node->listener);
        node->listener = nullptr;
        node->callback = nullptr;
        releaseNode(node);
        return;
    }
}

// Ends every registration: listeners lose their counts and a delivery in progress calls no one else.
void dropLists(Manager& m) {
    for (EventInfo*& head : m.lists) {
        for (EventInfo* node = head; node; node = node->next) {
            if (node->listener) --ListenerAccess::numRegs(node->listener);
            node->listener = nullptr;
            node->callback = nullptr;
        }
        releaseNode(head);
        head = nullptr;
    }
}

} // namespace

Listener::~Listener() {
    if (KIV_ASSERT(mNumRegs == 0)) return;
    // Leave no dangling pointer behind where execution goes on past the check.
    for (int id = 0; id < kNumLists && mNumRegs > 0; ++id)
        unregisterReceiver((uint8_t)id, this, nullptr);
}

void registerCallback(uint8_t eventId, EventCallback callback) {
    registerReceiver(eventId, nullptr, callback);
}

void registerListener(uint8_t eventId, Listener* listener) {
    registerReceiver(eventId, listener, nullptr);
}

void unregisterCallback(uint8_t eventId, EventCallback callback) {
    if (callback) unregisterReceiver(eventId, nullptr, callback);
}

void unregisterListener(uint8_t eventId, Listener* listener) {
    if (listener) unregisterReceiver(eventId, listener, nullptr);
}

void send(uint8_t eventId, void* data) {
    Manager& m = manager();
    if (!m.enabled) return;
    // Taken before the lock: what the receivers end is freed once the lock is given back, and
    // what they notify scripts of (an answer's receivers are calls into the model) is delivered
    // after the lock is given back.
    const luaKiv::NotifyHold hold;
    task::ScopedLock lock(m.lock);
    EventInfo* node = m.lists[eventId];
    retainNode(node);
    while (node) {
        if (node->listener)
            node->listener->onEvent(eventId, data);
        else if (node->callback)
            node->callback(eventId, data);
        EventInfo* next = node->next;
        retainNode(next);
        releaseNode(node);
        node = next;
    }
}

void init() {
    Manager& m = manager();
    task::ScopedLock lock(m.lock);
    m.listsExist = true;
    m.enabled = true;
}

void shutdown() {
    Manager& m = manager();
    task::ScopedLock lock(m.lock);
    m.enabled = false;
    dropLists(m);
    m.listsExist = false;
}

void _reset() {
    Manager& m = manager();
    task::ScopedLock lock(m.lock);
    m.enabled = false;
    dropLists(m);
    m.listsExist = true;
}

} // namespace event
