// The engine's heap wrappers: the C heap with failure reporting (log line and out-of-memory event).
#pragma once

#include <cstdint>

void* kiv_malloc(uint32_t size);
void* kiv_realloc(void* memory, uint32_t size);
void kiv_free(void* memory);

// Receives the size of every failed allocation after its log line, on the failing thread. The
// application core installs its announcement at start-up; without one, and after null, the core
// posts EVENT_OUT_OF_MEMORY with the size as data itself.
typedef void (*OutOfMemoryHandler)(int size);
void kiv_setOutOfMemoryHandler(OutOfMemoryHandler handler);
