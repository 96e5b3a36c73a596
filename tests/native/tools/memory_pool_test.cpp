#include "native/tools/memory_pool.h"

#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace memory_pool_test {

TEST(MemoryPool, HandsOutDistinctAlignedBlocksUntilFullAndReusesReturnedOnes) {
    MemoryPool pool("blocks", 20);
    EXPECT_EQ(pool.getBlockSize() % alignof(std::max_align_t), 0u);
    ASSERT_TRUE(pool.create(3));
    std::set<void*> seen;
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i) {
        void* b = pool.obtain();
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(pool.own(b));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u);
        EXPECT_TRUE(seen.insert(b).second);
        blocks.push_back(b);
    }
    EXPECT_FALSE(pool.canObtain());
    EXPECT_EQ(pool.getNumUsed(), 3u);
    {
        test::AssertCapture asserts;
        test::LogCapture log;
        EXPECT_EQ(pool.obtain(), nullptr);
        EXPECT_TRUE(asserts.has("canObtain()"));
        EXPECT_TRUE(log.contains("MemoryPool 'blocks' failed with 'canObtain()'"));
    }
    pool.remove(blocks[1]);
    EXPECT_EQ(pool.obtain(), blocks[1]);
    for (void* b : blocks)
        pool.remove(b);
    EXPECT_TRUE(pool.empty());
    pool.destroy();
    EXPECT_FALSE(pool.isCreated());
}

TEST(MemoryPool, RefusesForeignAndMisalignedPointersAndDoubleReturns) {
    MemoryPool pool("p", 32);
    ASSERT_TRUE(pool.create(2));
    uint8_t* a = static_cast<uint8_t*>(pool.obtain());
    int outside = 0;
    struct Case {
        void* ptr;
        const char* expression;
    };
    const Case cases[] = {
        {&outside, "own(ptr)"},
        {a + 4, "(ptr - mPool) % mBlockSize == 0"},
    };
    for (const Case& c : cases) {
        test::AssertCapture asserts;
        pool.remove(c.ptr);
        EXPECT_TRUE(asserts.has(c.expression)) << c.expression;
        EXPECT_EQ(pool.getNumUsed(), 1u) << c.expression;
    }
    pool.remove(a);
    {
        test::AssertCapture asserts;
        pool.remove(a); // every block already free
        EXPECT_TRUE(asserts.has("mStackTop <= mCapacity"));
        EXPECT_TRUE(pool.empty());
    }
    pool.destroy();
}

TEST(MemoryPool, DestroyWithBlocksInUseReportsAndCreateTwiceIsRefused) {
    test::LogCapture log;
    MemoryPool pool("entity_3d", 8);
    ASSERT_TRUE(pool.create(2));
    {
        test::AssertCapture asserts;
        EXPECT_FALSE(pool.create(2));
        EXPECT_TRUE(asserts.has("!mPool && !mFreeStack"));
    }
    pool.obtain();
    {
        test::AssertCapture asserts;
        pool.destroy();
        EXPECT_TRUE(asserts.has("empty()"));
    }
    EXPECT_TRUE(log.contains("MemoryPool 'entity_3d' failed with 'empty()'"));
    EXPECT_FALSE(pool.canObtain()) << "no block is handed out of freed memory";
    EXPECT_EQ(pool.getCapacity(), 0u);
    EXPECT_TRUE(pool.create(1)); // created again after the destroy
    pool.destroy();
}

TEST(MemoryPool, AnUnnamedPoolReportsWithoutLogging) {
    test::LogCapture log;
    MemoryPool pool("", 8);
    ASSERT_TRUE(pool.create(1));
    pool.obtain();
    test::AssertCapture asserts;
    EXPECT_EQ(pool.obtain(), nullptr);
    EXPECT_TRUE(asserts.has("canObtain()"));
    EXPECT_FALSE(log.contains("MemoryPool"));
    pool.remove(nullptr);
    EXPECT_TRUE(asserts.has("own(ptr)"));
}

} // namespace memory_pool_test
