// The script functions of the popup queue. The queue keeps its own copy of each document a
// script adds, so a config or an entry's own document may be handed over freely; a tree the script
// made (plist_createNewDict, plist_loadFromFile) is taken: it belongs to the queue from then on,
// and the script's values of it read as invalid.
#include "native/lua/binding.h"
#include "native/lua/script_elem.h"
#include "sources/tools/popup_queue.h"

#include <cstdint>

namespace popup_functions {

namespace queue = gameAPI::popupQueue;

void add(const char* key, luaKiv::ScriptElem info) {
    if (queue::add(key, info.get())) luaKiv::freeScriptTree(info);
}

uint64_t size() {
    return queue::size();
}

const char* keyAt(uint64_t index) {
    return queue::keyAt(size_t(index));
}

plist::Elem infoAt(uint64_t index) {
    return queue::infoAt(size_t(index));
}

} // namespace popup_functions

KIV_LUA_FUNCTION(popupQueue_add, &popup_functions::add);
KIV_LUA_FUNCTION(popupQueue_remove, &gameAPI::popupQueue::remove);
KIV_LUA_FUNCTION(popupQueue_size, &popup_functions::size);
KIV_LUA_FUNCTION(popupQueue_keyAt, &popup_functions::keyAt);
KIV_LUA_FUNCTION(popupQueue_infoAt, &popup_functions::infoAt);
