// The game tests run as the program does: the log lock stands before the first test, so every
// site is held to its rate.
#include "native/core/log.h"

#include <gtest/gtest.h>

namespace log_lock_environment {
namespace {

class LogLock : public ::testing::Environment {
public:
    void SetUp() override { prerequisites::init(); }
    void TearDown() override { prerequisites::shutdown(); }
};

const ::testing::Environment* const gLogLock = ::testing::AddGlobalTestEnvironment(new LogLock);

} // namespace
} // namespace log_lock_environment
