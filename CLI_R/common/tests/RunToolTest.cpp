// The process entry's exit status: the id of the failing error, seen by
// the caller modulo 256, and never 0 after a failure.
#include "CLI_R/common/CliBase.h"

#include "base/VorException.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

class ThrowingTool : public CliBase {
public:
    explicit ThrowingTool(std::function<void()> fail) : CliBase(0, nullptr, "test"), fail_(std::move(fail)) {}
    int run(bool) override {
        fail_();
        return 0;
    }

private:
    std::function<void()> fail_;
};

TEST(RunToolTest, ExitStatusOfEachWayARunEnds) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"normal end", [] {}, 0, ""},
        {"tool error", [] { vor::throwError(static_cast<int32_t>(0x8700c355u), "", "t:1", {"http://h:1"}); }, 50005,
         "The director cannot be reached at http://h:1.\n"},
        // Id 50944 (0xc700): its low 8 bits are 0, the caller would see success.
        {"id ending in a zero byte", [] { vor::throwError(static_cast<int32_t>(0x8700c700u), "", "t:1"); }, 1,
         "Failed.\n"},
        {"standard exception", [] { throw std::runtime_error("boom"); }, 1, "A standard exception was caught.\n"},
        {"unknown exception", [] { throw 5; }, 1, "An exception of unknown type was caught.\n"},
        // A positive code is no failure.
        {"positive code", [] { vor::throwError(5, "", "t:1"); }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        const int status = cli::runTool([&] { return std::unique_ptr<CliBase>(new ThrowingTool(c.fail)); }, true);
        EXPECT_EQ(c.status, status);
        EXPECT_NE(0, status == 0 ? 1 : status & 0xff);
        EXPECT_EQ(c.message, testing::internal::GetCapturedStderr());
    }
}

}  // namespace
