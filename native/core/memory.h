// The engine's heap wrappers: the C heap with failure reporting (log line and out-of-memory event).
#pragma once

#include <cstdint>

void* kiv_malloc(uint32_t size);
void* kiv_realloc(void* memory, uint32_t size);
void kiv_free(void* memory);
