// A node declared at namespace scope registers from this file's static initialiser, which may run
// before or after the profiler's own file is initialised.
#include "native/tools/profiler.h"

#include <gtest/gtest.h>

namespace profiler_static_node_test {
namespace {

profiler::Node gStaticNode("static.init.node");

// Looked up once every static initialiser has run and before any test resets the profiler.
bool gFoundBeforeTests = false;

class StaticNodeCheck : public testing::Environment {
public:
    void SetUp() override { gFoundBeforeTests = profiler::getNode("static.init.node") == &gStaticNode; }
};

testing::Environment* const gCheck = testing::AddGlobalTestEnvironment(new StaticNodeCheck);

TEST(ProfilerStaticNode, ANodeRegisteredDuringStaticInitialisationIsKept) {
    EXPECT_TRUE(gFoundBeforeTests);
}

} // namespace
} // namespace profiler_static_node_test
