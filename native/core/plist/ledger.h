// What the program keeps of outside documents: every plist tree that outlives its load (and the
// received bytes a config keeps beside its pending tree) is charged to its kind's share of the
// memory ledger (native/core/ledger.h) for as long as it lives, and given back when it goes. A kept
// tree's charge sits on its arena (plist::Allocator), so whichever free ends the tree gives it
// back; its growth after the load (a script's edits) is charged and given back piece by piece the
// same way. A load or an edit that would pass its kind's share or the documents' total is refused
// with one line.
#pragma once

#include "native/core/ledger.h"

#include <cstdint>

namespace plist {

using ledger::Kept;

// Whether the last piece a kept tree asked for on this thread, outside a load, was refused with
// that line and no piece was charged since: the edit it ended was said, and its caller says no
// more.
bool keptRefusalSaid();

class Element;
class Allocator;

// An empty container of that type on an arena of its own, kept as the kind; null (one line) when
// the ledger refuses it. Released as any tree, which gives its charge back.
Element* createKept(int type, Kept kind);
// The same without an arena of its own, on the kind's shared account (Allocator::sharedAccount):
// each element and piece of the tree is charged as it is taken and given back as it is freed,
// for trees made in many small calls (a script's) where an own arena would cost more than they
// hold. Main thread only.
Element* createKeptOnHeap(int type, Kept kind);
// An arena of size bytes kept as the kind: what is loaded or built on it is charged as it grows
// and given back as it goes; null (one line) when the ledger refuses it. The caller holds one
// reference, as with new Allocator.
Allocator* newKeptArena(int32_t size, Kept kind);
// What such an arena takes of its kind's share while it is empty: the room a document loaded onto
// it has is the share less this.
uint64_t keptArenaCharge(int32_t size);

} // namespace plist
