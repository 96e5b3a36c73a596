#include "native/core/memory.h"

#include "native/app.h"
#include "native/core/log.h"

#include <cstdlib>

void* kiv_malloc(uint32_t size) {
    void* memory = malloc(size);
    if (!memory) {
        KIV_LOG_ERROR("kiv_malloc fail to allocate data with size %u\n", size);
        app::notifyOutOfMemory((int)size);
    }
    return memory;
}

void* kiv_realloc(void* memory, uint32_t size) {
    void* result = realloc(memory, size);
    if (!result && size != 0) {
        KIV_LOG_ERROR("kiv_realloc fail to reallocate data with size %u\n", size);
        app::notifyOutOfMemory((int)size);
    }
    return result;
}

void kiv_free(void* memory) {
    free(memory);
}
