// The queue of pending popups that the interface scripts keep: entries of a key and a document
// of information, in the order they came, each key once. The queue stores its own copy of every
// document it is given, so the caller's tree (a config, a profile subtree, a script's dictionary,
// or the entry's own document) stays the caller's; a copy goes when its entry is replaced,
// removed or the queue is cleared. Main thread only.
#pragma once

#include "native/core/plist/elem.h"

#include <cstddef>

namespace gameAPI::popupQueue {

constexpr size_t kMaxKeyLength = 31; // longer keys are reported and cut on a character boundary
// The interface shows pending popups one at a time and queues a few at once; a script that queues
// more is looping. The cap bounds the queue's keyed walks and the documents it holds: a new key
// past it is refused, with one line until the queue has room again.
constexpr size_t kMaxEntries = 256;

void init();  // nothing to start: the queue is empty until the first add
void clear(); // releases every entry's document and empties the queue

// Appends (key, a copy of info), or replaces the document of the entry with that key in place.
// An invalid info gives an entry without a document. False for a null key, a failed copy or a new
// key on a full queue, and then nothing changes.
bool add(const char* key, plist::Elem info);
void remove(const char* key); // nothing for a null or unknown key; later entries move up
int indexOf(const char* key); // -1 for none
size_t size();
const char* keyAt(size_t index);  // "" out of range
plist::Elem infoAt(size_t index); // the queue's document (it stays the queue's); invalid out of range

} // namespace gameAPI::popupQueue
