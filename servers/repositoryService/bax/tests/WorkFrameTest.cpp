// The frame every work item runs in: entry and exit lines, one answer, the
// conversion of what the steps throw, and the failure audit.
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "base/VorException.h"
#include "servers/repositoryService/bax/Work.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

const int32_t SOME_ERROR = static_cast<int32_t>(0xd0014c26u);  // 85030

class FramedWork : public Work {
public:
    explicit FramedWork(std::function<void()> steps) : steps_(std::move(steps)) {}
    void process() override {
        runFramed(
            "FramedWork::process", steps_,
            [this](const IVorErrorInfo* error) { answers.push_back(error ? error->getCode() : 0); },
            [this](const IVorErrorInfo& error) { audited.push_back(error.getCode()); });
    }
    std::vector<int32_t> answers;
    std::vector<int32_t> audited;

private:
    std::function<void()> steps_;
};

struct FrameCase {
    const char* name;
    std::function<void()> steps;
    std::vector<int32_t> answers;  // also the audited codes, failures only
    bool exitLine;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class WorkFrameTest : public ::testing::TestWithParam<FrameCase> {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    testing_util::LogCollector log{"repository.work"};
};

TEST_P(WorkFrameTest, AnswersOnceAndLogsTheFrame) {
    const FrameCase& c = GetParam();
    FramedWork work(c.steps);
    work.process();
    EXPECT_EQ(c.answers, work.answers);
    const bool failed = !c.exitLine;
    EXPECT_EQ(failed ? c.answers : std::vector<int32_t>{}, work.audited);
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("FramedWork::process: Entering FramedWork::process", lines.front().message);
    EXPECT_EQ(c.exitLine ? "FramedWork::process: Exiting FramedWork::process" : "", c.exitLine ? lines.back().message : "");
    if (failed) {
        EXPECT_EQ("ERROR", lines.back().level);
    }
    std::unique_ptr<IVorErrorInfo> left(vor::takeLastError());
    EXPECT_FALSE(left);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, WorkFrameTest,
    ::testing::Values(
        FrameCase{"Success", [] {}, {0}, true},
        FrameCase{"RaisedError", [] { vor::throwError(SOME_ERROR, "", VOR_LOCATION); }, {SOME_ERROR}, false},
        FrameCase{"StandardException", [] { throw std::runtime_error("boom"); }, {static_cast<int32_t>(0x81000001u)},
                  false},
        FrameCase{"UnknownException", [] { throw 7; }, {static_cast<int32_t>(0xc0000000u)}, false}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

}  // namespace
