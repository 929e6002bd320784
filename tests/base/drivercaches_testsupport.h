// Fixture of the driver log tests: the driver caches folder (where the log and its ini file live)
// is a fresh folder under /tmp for the time of each test, and the log level is read afresh at
// both ends so that no test sees another's level.
#pragma once

#include "base/driverlog.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace qztest {

// A test (of Base: ::testing::Test or a TestWithParam) with a private driver caches folder in
// folder_; the test fails in SetUp when the folder cannot be made.
template <class Base = ::testing::Test> class PrivateDriverCachesTest : public Base {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qz-drivercaches-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        setenv(qz::kDriverCachesDirVariable, folder_.c_str(), 1);
        qz::resetLogLevelForTesting();
    }
    void TearDown() override {
        unsetenv(qz::kDriverCachesDirVariable);
        qz::resetLogLevelForTesting();
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
};

} // namespace qztest
