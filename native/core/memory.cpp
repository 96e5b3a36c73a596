#include "native/core/memory.h"

#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/seams.h"

#include <atomic>
#include <cstdlib>

namespace {

void postOutOfMemory(int size) {
    event::send(EVENT_OUT_OF_MEMORY, (void*)(intptr_t)size);
}

seams::Slot<OutOfMemoryHandler> gOutOfMemoryHandler({"kiv_setOutOfMemoryHandler", seams::kProgram,
                                                     seams::kStart, "the application core (app::init)"},
                                                    &postOutOfMemory, [](const OutOfMemoryHandler& handler) {
                                                        return handler != &postOutOfMemory;
                                                    });

} // namespace

void kiv_setOutOfMemoryHandler(OutOfMemoryHandler handler) {
    gOutOfMemoryHandler = handler ? handler : &postOutOfMemory;
}

void* kiv_malloc(uint32_t size) {
    void* memory = malloc(size);
    if (!memory) {
        KIV_LOG_ERROR("kiv_malloc fail to allocate data with size %u\n", size);
        gOutOfMemoryHandler.get()((int)size);
    }
    return memory;
}

void* kiv_realloc(void* memory, uint32_t size) {
    void* result = realloc(memory, size);
    if (!result && size != 0) {
        KIV_LOG_ERROR("kiv_realloc fail to reallocate data with size %u\n", size);
        gOutOfMemoryHandler.get()((int)size);
    }
    return result;
}

void kiv_free(void* memory) {
    free(memory);
}
