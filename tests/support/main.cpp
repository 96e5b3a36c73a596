// Test main: engine assertions outside an AssertCapture fail the test instead of aborting.
// The log writes its log.txt into a temporary folder, not into the build tree.
#include "tests/support/assert_capture.h"
#include "tests/support/running_servers.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

// Lets tests see allocation failures: sizes above 1 GiB fail and return null instead of aborting.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

#ifdef KIV_TSAN_SUPPRESSIONS
// The thread-sanitizer build reads its suppressions (uninstrumented libraries) wherever the program
// is started from, and shows both stacks of a lock-order report.
extern "C" const char* __tsan_default_options() {
    return "suppressions=" KIV_TSAN_SUPPRESSIONS ":second_deadlock_stack=1";
}
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    test::installUncapturedAssertGuard();
    test::TempDir workDir;
    test::ScopedChdir inWorkDir(workDir.path());
    const int result = RUN_ALL_TESTS();
    // The servers the tests keep in statics stop here, before the working folder is removed and
    // before static destruction, which destroys the statics made after them (cpp-httplib's) first.
    test::stopRunningServers();
    return result;
}
