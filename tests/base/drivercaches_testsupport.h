// Fixture of the driver log tests: the driver caches folder (where the log and its ini file live)
// is a fresh folder under /tmp for the time of each test, and the log level is read afresh at
// both ends so that no test sees another's level.
#pragma once

#include "base/driverlog.h"
#include "tests/rig/tempfolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace qztest {

// A test (of Base: ::testing::Test or a TestWithParam) with a private driver caches folder in
// folder_; the test fails in SetUp when the folder cannot be made.
template <class Base = ::testing::Test> class PrivateDriverCachesTest : public Base {
protected:
    void SetUp() override {
        caches_ = std::make_unique<qz::rig::TempFolder>("qz-drivercaches");
        folder_ = caches_->path();
        setenv(qz::kDriverCachesDirVariable, folder_.c_str(), 1);
        qz::resetLogLevelForTesting();
    }
    void TearDown() override {
        unsetenv(qz::kDriverCachesDirVariable);
        qz::resetLogLevelForTesting();
        caches_.reset();
    }
    std::unique_ptr<qz::rig::TempFolder> caches_;
    std::filesystem::path folder_;
};

} // namespace qztest
