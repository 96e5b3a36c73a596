// plist documents: a tree in memory turned into its XML or binary ("SAS3_PBH") form and back.
#pragma once

#include <cstdint>

namespace plist {

class Allocator;
class Element;

void init();     // creates the plist lock that serialises document reads and writes
void shutdown(); // nothing to undo: the lock stays until the process ends

// True for a buffer of more than 8 bytes that starts with "SAS3_PBH" or contains "<plist".
bool isPlist(const void* data, uint32_t size);
// Reads a document of either form; the caller owns the root (Element::release) and keeps data.
// Without an allocator the tree gets an arena of its own that goes away with it.
Element* load(const void* data, uint32_t size, Allocator* allocator = nullptr);
// Writes a document into a buffer from kiv_malloc (the caller frees it with kiv_free); *size
// receives its length, which for the XML form counts a final zero byte. Null on failure.
void* save(const Element* root, bool binary, uint32_t* size);

} // namespace plist
