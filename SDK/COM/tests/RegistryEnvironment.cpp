// Every test of the server runs with KELO_SYSCONF and HOME in a temporary
// folder of its program, so nothing reads or writes the machine's registry.
#include <gtest/gtest.h>

#include <memory>

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

namespace {

class RegistryEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<testing_util::TempDir>();
        sysconf_ = std::make_unique<testing_util::ScopedEnv>("KELO_SYSCONF", dir_->path().c_str());
        home_ = std::make_unique<testing_util::ScopedEnv>("HOME", dir_->path().c_str());
    }
    void TearDown() override {
        home_.reset();
        sysconf_.reset();
        dir_.reset();
    }

private:
    std::unique_ptr<testing_util::TempDir> dir_;
    std::unique_ptr<testing_util::ScopedEnv> sysconf_;
    std::unique_ptr<testing_util::ScopedEnv> home_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

}  // namespace
