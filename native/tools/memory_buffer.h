// A block of bytes with a read/write position, for assembling and parsing byte data in memory.
// It owns its block or wraps the caller's memory, can be read-only and can grow on writes.
//
// A failed check raises a fatal assertion, except in safe mode (fSafeMode), where it only
// returns false: buffers of data from outside the program run in safe mode. Positions and sizes
// are 32-bit; no block grows beyond kMaxSize.
#pragma once

#include "native/tools/flag_set.h"

#include <bit>
#include <cstdint>
#include <type_traits>

class MemoryBuffer : public FlagSet<uint8_t> {
public:
    enum Flag : uint8_t {
        fReadOnly = 1,   // writes are refused
        fSafeMode = 4,   // failed checks return false without an assertion
        fOwnsMemory = 8, // the block is ours to free
        fGrowable = 16,  // writes and seeks past the end enlarge the block
    };
    static constexpr uint8_t kKeepFlags = 0xFF;      // as a flags argument (-1): keep the current flags
    static constexpr uint32_t kMaxSize = 256u << 20; // largest block, so no size drives a huge allocation

    explicit MemoryBuffer(uint8_t flags = 0);
    MemoryBuffer(uint32_t size, uint8_t flags);               // allocate
    MemoryBuffer(void* memory, uint32_t size, uint8_t flags); // attach
    ~MemoryBuffer();
    MemoryBuffer(const MemoryBuffer&) = delete;
    MemoryBuffer& operator=(const MemoryBuffer&) = delete;

    // An owned block of size bytes (contents undefined); true when a block exists.
    bool allocate(uint32_t size, uint8_t flags);
    // Wraps the caller's memory without owning it; true when memory is not null.
    bool attach(void* memory, uint32_t size, uint8_t flags);
    // An owned copy of data; false for null data or size 0.
    bool copyFrom(const void* data, uint32_t size, uint8_t flags);
    // Frees an owned block; the buffer is empty afterwards.
    void release();
    // Hands the block to the caller, who then owns it (kiv_free); *size receives the written length.
    uint8_t* detach(uint32_t* size = nullptr);
    // Position 0; with clear the whole block is zeroed.
    bool reset(bool clear = false);

    bool peek(void* dest, uint32_t size) const; // copies without moving the position
    bool read(void* dest, uint32_t size);
    bool write(const void* data, uint32_t size);
    bool seek(uint32_t pos);
    bool seekRelative(int32_t offset);
    bool isEnd() const { return mPos == mSize; }
    // Moves the contents to a new owned block of newSize bytes; false (logged) when none is given.
    bool reallocate(uint32_t newSize);

    // A little-endian value at the position; defaultValue when it cannot be read.
    template <class T> T read(T defaultValue);
    template <class T> bool write(T value);

    uint8_t* getBuffer() { return mBuffer; }
    const uint8_t* getBuffer() const { return mBuffer; }
    uint32_t getSize() const { return mSize; } // capacity of the block
    uint32_t getPos() const { return mPos; }   // for a writer: the written length

private:
    void setFlagsUnlessKeep(uint8_t flags);
    bool check(bool ok, const char* expression, int line) const; // asserts unless in safe mode
    bool grow(uint64_t need);

    uint8_t* mBuffer = nullptr;
    uint32_t mSize = 0;
    uint32_t mPos = 0;
};

template <class T> T MemoryBuffer::read(T defaultValue) {
    static_assert(std::is_arithmetic_v<T>, "plain numbers and bools only");
    uint8_t bytes[sizeof(T)];
    if (!read(bytes, sizeof(T))) return defaultValue;
    if constexpr (std::is_same_v<T, bool>) {
        return bytes[0] != 0;
    } else {
        typedef std::conditional_t<sizeof(T) == 8, uint64_t,
                                   std::conditional_t<sizeof(T) == 4, uint32_t,
                                                      std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>
            Bits;
        Bits bits = 0;
        for (uint32_t i = 0; i < sizeof(T); ++i)
            bits = Bits(bits | Bits(Bits(bytes[i]) << (8 * i)));
        return std::bit_cast<T>(bits);
    }
}

template <class T> bool MemoryBuffer::write(T value) {
    static_assert(std::is_arithmetic_v<T>, "plain numbers and bools only");
    uint8_t bytes[sizeof(T)];
    if constexpr (std::is_same_v<T, bool>) {
        bytes[0] = value ? 1 : 0;
    } else {
        typedef std::conditional_t<sizeof(T) == 8, uint64_t,
                                   std::conditional_t<sizeof(T) == 4, uint32_t,
                                                      std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>
            Bits;
        const Bits bits = std::bit_cast<Bits>(value);
        for (uint32_t i = 0; i < sizeof(T); ++i)
            bytes[i] = uint8_t(bits >> (8 * i));
    }
    return write(bytes, sizeof(T));
}
