#include "native/tools/memory_buffer.h"

#include "native/core/memory.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace memory_buffer_test {

namespace {

std::vector<uint8_t> written(const MemoryBuffer& b) {
    return std::vector<uint8_t>(b.getBuffer(), b.getBuffer() + b.getPos());
}

const uint8_t kBytes[256] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

} // namespace

TEST(MemoryBuffer, GrowthSizes) {
    struct Case {
        uint32_t size;
        uint32_t pos;
        uint32_t write;
        uint32_t grownTo;
    };
    const Case cases[] = {
        {0, 0, 10, 1034},                         // empty: the need plus 1,024
        {100, 100, 1, 200},                       // doubling is enough
        {100, 100, 100, 300},                     // doubling to exactly the need is not
        {100, 100, 150, 350}, {100, 50, 50, 100}, // fits: no growth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << "+" << c.write);
        MemoryBuffer b(MemoryBuffer::fGrowable);
        if (c.size > 0) {
            ASSERT_TRUE(b.allocate(c.size, MemoryBuffer::kKeepFlags));
        }
        ASSERT_TRUE(b.seek(c.pos));
        EXPECT_TRUE(b.write(kBytes, c.write));
        EXPECT_EQ(b.getSize(), c.grownTo);
        EXPECT_EQ(b.getPos(), c.pos + c.write);
        EXPECT_EQ(0, std::memcmp(b.getBuffer() + c.pos, kBytes, c.write));
    }
}

TEST(MemoryBuffer, GrowingKeepsContents) {
    MemoryBuffer b(MemoryBuffer::fGrowable);
    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < 3000; ++i) {
        ASSERT_TRUE(b.write<uint8_t>(uint8_t(i * 7)));
        expected.push_back(uint8_t(i * 7));
    }
    EXPECT_EQ(written(b), expected);
}

TEST(MemoryBuffer, WriteWithoutRoomFails) {
    uint8_t memory[8] = {};
    MemoryBuffer b(memory, sizeof(memory), 0);
    EXPECT_TRUE(b.write(kBytes, 6));
    test::AssertCapture capture;
    EXPECT_FALSE(b.write(kBytes, 3));
    EXPECT_TRUE(capture.has("(newPos <= mSize && mBuffer) || hasFlag(fSafeMode)"));
    EXPECT_EQ(b.getPos(), 6u);
    EXPECT_EQ(memory[6], 0);
    // A size that would wrap the position around 32 bits is refused, not wrapped.
    EXPECT_FALSE(b.write(kBytes, 0xFFFFFFFFu));
    EXPECT_EQ(b.getPos(), 6u);
    MemoryBuffer empty;
    EXPECT_FALSE(empty.write(kBytes, 1));
    EXPECT_EQ(capture.count(), 3u);
}

TEST(MemoryBuffer, ReadOnlyRefusesWrites) {
    for (uint8_t flags :
         {uint8_t(MemoryBuffer::fReadOnly), uint8_t(MemoryBuffer::fReadOnly | MemoryBuffer::fSafeMode)}) {
        SCOPED_TRACE(int(flags));
        const bool safe = flags & MemoryBuffer::fSafeMode;
        MemoryBuffer b;
        ASSERT_TRUE(b.copyFrom(kBytes, 16, flags | MemoryBuffer::fGrowable));
        test::AssertCapture capture;
        EXPECT_FALSE(b.write(kBytes, 1));
        EXPECT_FALSE(b.write<int32_t>(5));
        EXPECT_EQ(capture.count(), safe ? 0u : 2u);
        EXPECT_EQ(capture.has("!hasFlag(fReadOnly) || hasFlag(fSafeMode)"), !safe);
        EXPECT_EQ(b.getPos(), 0u);
        EXPECT_EQ(b.read<uint8_t>(0), 1); // reading still works
    }
}

TEST(MemoryBuffer, ReadAndPeek) {
    MemoryBuffer b;
    ASSERT_TRUE(b.copyFrom(kBytes, 10, 0));
    uint8_t out[4] = {};
    EXPECT_TRUE(b.peek(out, 4));
    EXPECT_EQ(b.getPos(), 0u);
    EXPECT_TRUE(b.seek(8));
    test::AssertCapture capture;
    EXPECT_FALSE(b.read(out, 4)); // 2 bytes before the end
    EXPECT_TRUE(capture.has("(mPos + size <= mSize && mBuffer) || hasFlag(fSafeMode)"));
    EXPECT_EQ(b.getPos(), 8u);
    EXPECT_FALSE(b.read(out, 0xFFFFFFFFu)); // would wrap
    EXPECT_EQ(b.getPos(), 8u);
    EXPECT_TRUE(b.read(out, 2));
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[1], 10);
    EXPECT_TRUE(b.isEnd());
    MemoryBuffer empty;
    EXPECT_FALSE(empty.peek(out, 0)); // no block
    EXPECT_EQ(capture.count(), 3u);
}

TEST(MemoryBuffer, SafeModeFailsQuietly) {
    MemoryBuffer b(MemoryBuffer::fSafeMode);
    ASSERT_TRUE(b.copyFrom(kBytes, 4, MemoryBuffer::kKeepFlags));
    uint8_t out[8];
    EXPECT_FALSE(b.read(out, 8));
    EXPECT_FALSE(b.write(kBytes, 8));
    EXPECT_FALSE(b.seek(5));
    EXPECT_FALSE(b.seekRelative(-1));
    EXPECT_FALSE(b.copyFrom(nullptr, 4, MemoryBuffer::kKeepFlags));
    EXPECT_FALSE(b.attach(nullptr, 4, MemoryBuffer::kKeepFlags));
    EXPECT_EQ(b.getSize(), 0u);
}

TEST(MemoryBuffer, Seek) {
    MemoryBuffer b(16, 0);
    EXPECT_TRUE(b.seek(4));
    EXPECT_TRUE(b.seekRelative(-4));
    EXPECT_EQ(b.getPos(), 0u);
    EXPECT_TRUE(b.seek(16));
    EXPECT_TRUE(b.isEnd());
    test::AssertCapture capture;
    EXPECT_TRUE(b.seek(0));
    EXPECT_FALSE(b.seekRelative(-1));
    EXPECT_TRUE(capture.has("newPos >= 0 || hasFlag(fSafeMode)"));
    EXPECT_FALSE(b.seek(17));
    EXPECT_TRUE(capture.has("pos <= mSize || hasFlag(fSafeMode)"));
    EXPECT_TRUE(b.seek(16));
    EXPECT_FALSE(b.seekRelative(0x7FFFFFFF));
    EXPECT_EQ(b.getPos(), 16u);
    EXPECT_EQ(capture.count(), 3u);
}

TEST(MemoryBuffer, SeekGrows) {
    MemoryBuffer b(MemoryBuffer::fGrowable);
    EXPECT_TRUE(b.seek(100));
    EXPECT_EQ(b.getSize(), 1124u);
    EXPECT_EQ(b.getPos(), 100u);
}

TEST(MemoryBuffer, GrowthIsBounded) {
    test::LogCapture log;
    test::AssertCapture capture;
    MemoryBuffer b(MemoryBuffer::fGrowable);
    EXPECT_FALSE(b.seek(MemoryBuffer::kMaxSize + 1));
    EXPECT_TRUE(capture.has("hasFlag(fSafeMode)"));
    EXPECT_EQ(b.getBuffer(), nullptr);
    EXPECT_TRUE(log.contains("Fail to allocate memory buffer with size '"));
    EXPECT_TRUE(log.contains("MemoryBuffer::reallocate"));

    MemoryBuffer safe(MemoryBuffer::fGrowable | MemoryBuffer::fSafeMode);
    ASSERT_TRUE(safe.write(kBytes, 4));
    capture.clear();
    EXPECT_FALSE(safe.write(kBytes, 0xFFFFFFF0u)); // position + size beyond 32 bits
    EXPECT_EQ(safe.getPos(), 4u);
    EXPECT_EQ(safe.getSize(), 1028u);
    EXPECT_FALSE(safe.allocate(MemoryBuffer::kMaxSize + 1, MemoryBuffer::kKeepFlags));
    EXPECT_EQ(capture.count(), 0u);
}

TEST(MemoryBuffer, CopyFromNothingFails) {
    MemoryBuffer b;
    ASSERT_TRUE(b.copyFrom(kBytes, 4, 0));
    test::AssertCapture capture;
    EXPECT_FALSE(b.copyFrom(kBytes, 0, 0));
    EXPECT_TRUE(capture.has("hasFlag(fSafeMode)"));
    EXPECT_EQ(b.getBuffer(), nullptr);
    EXPECT_EQ(b.getSize(), 0u);
    EXPECT_FALSE(b.copyFrom(nullptr, 4, 0));
    EXPECT_EQ(capture.count(), 2u);
}

TEST(MemoryBuffer, AttachWrapsWithoutOwning) {
    uint8_t memory[4] = {9, 8, 7, 6};
    {
        MemoryBuffer b(memory, sizeof(memory), MemoryBuffer::fGrowable | MemoryBuffer::fOwnsMemory);
        EXPECT_FALSE(b.hasFlag(MemoryBuffer::fOwnsMemory)); // never frees the caller's memory
        EXPECT_TRUE(b.write<uint16_t>(0x0102));
        EXPECT_EQ(memory[0], 2);
        EXPECT_EQ(memory[1], 1);
        // Growing moves the contents into an owned block; the caller's memory stays as it was.
        EXPECT_TRUE(b.seek(4));
        EXPECT_TRUE(b.write<uint8_t>(5));
        EXPECT_TRUE(b.hasFlag(MemoryBuffer::fOwnsMemory));
        EXPECT_NE(b.getBuffer(), memory);
        EXPECT_EQ(written(b), (std::vector<uint8_t>{2, 1, 7, 6, 5}));
    }
    test::AssertCapture capture;
    MemoryBuffer b;
    EXPECT_FALSE(b.attach(nullptr, 4, 0));
    EXPECT_TRUE(capture.has("(mBuffer || mSize == 0) || hasFlag(fSafeMode)"));
    EXPECT_EQ(b.getSize(), 0u);
    EXPECT_TRUE(b.attach(memory, 0, 0));
    EXPECT_EQ(capture.count(), 1u);
}

TEST(MemoryBuffer, DetachHandsOverTheBlock) {
    uint32_t length = 0;
    uint8_t* block = nullptr;
    {
        MemoryBuffer b(MemoryBuffer::fGrowable);
        for (int32_t v : {1, 2, 3})
            ASSERT_TRUE(b.write(v));
        block = b.detach(&length);
        EXPECT_EQ(b.getBuffer(), nullptr);
        EXPECT_FALSE(b.hasFlag(MemoryBuffer::fOwnsMemory));
    } // frees nothing: the block is ours now
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(block[4], 2);
    kiv_free(block);
}

TEST(MemoryBuffer, AllocateFlags) {
    MemoryBuffer b(MemoryBuffer::fSafeMode);
    ASSERT_TRUE(b.allocate(64, MemoryBuffer::kKeepFlags));
    EXPECT_EQ(b.getFlags(), MemoryBuffer::fSafeMode | MemoryBuffer::fOwnsMemory);
    ASSERT_TRUE(b.allocate(32, uint8_t(-1)));
    EXPECT_EQ(b.getFlags(), MemoryBuffer::fSafeMode | MemoryBuffer::fOwnsMemory);
    ASSERT_TRUE(b.allocate(16, MemoryBuffer::fGrowable));
    EXPECT_EQ(b.getFlags(), MemoryBuffer::fGrowable | MemoryBuffer::fOwnsMemory);
    EXPECT_EQ(b.getSize(), 16u);
    b.release();
    EXPECT_EQ(b.getFlags(), MemoryBuffer::fGrowable);
    EXPECT_EQ(b.getSize(), 0u);
}

TEST(MemoryBuffer, ResetClears) {
    MemoryBuffer b;
    ASSERT_TRUE(b.copyFrom(kBytes, 8, 0));
    ASSERT_TRUE(b.seek(5));
    EXPECT_TRUE(b.reset());
    EXPECT_EQ(b.getPos(), 0u);
    EXPECT_EQ(b.getBuffer()[0], 1);
    EXPECT_TRUE(b.reset(true));
    EXPECT_EQ(std::vector<uint8_t>(b.getBuffer(), b.getBuffer() + 8), std::vector<uint8_t>(8, 0));
}

TEST(MemoryBuffer, ReallocateToSmallerKeepsWhatFits) {
    MemoryBuffer b;
    ASSERT_TRUE(b.copyFrom(kBytes, 10, 0));
    ASSERT_TRUE(b.seek(8));
    ASSERT_TRUE(b.reallocate(4));
    EXPECT_EQ(b.getSize(), 4u);
    EXPECT_EQ(b.getPos(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(b.getBuffer(), b.getBuffer() + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(MemoryBuffer, TypedValuesAreLittleEndian) {
    MemoryBuffer b(MemoryBuffer::fGrowable);
    EXPECT_TRUE(b.write<int8_t>(-2));
    EXPECT_TRUE(b.write<uint16_t>(0xBEEF));
    EXPECT_TRUE(b.write<int32_t>(-1000000));
    EXPECT_TRUE(b.write<float>(1.0f));
    EXPECT_TRUE(b.write(true));
    EXPECT_EQ(written(b),
              (std::vector<uint8_t>{0xFE, 0xEF, 0xBE, 0xC0, 0xBD, 0xF0, 0xFF, 0, 0, 0x80, 0x3F, 1}));

    MemoryBuffer r(MemoryBuffer::fSafeMode);
    ASSERT_TRUE(r.copyFrom(b.getBuffer(), b.getPos(), MemoryBuffer::kKeepFlags));
    EXPECT_EQ(r.read<int8_t>(0), -2);
    EXPECT_EQ(r.read<uint16_t>(0), 0xBEEF);
    EXPECT_EQ(r.read<int32_t>(0), -1000000);
    EXPECT_EQ(r.read<float>(0.0f), 1.0f);
    EXPECT_TRUE(r.read<bool>(false));
    EXPECT_EQ(r.read<int32_t>(77), 77); // nothing left: the default
    EXPECT_TRUE(r.isEnd());
}

} // namespace memory_buffer_test
