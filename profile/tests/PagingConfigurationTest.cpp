#include "profile/PagingConfiguration.h"

#include "testing/ErrorExpectations.h"
#include "testing/LogCollector.h"
#include "testing/TestXml.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const char* PAGING_CONFIGURATION_TEST_LOGGER = "servers.common.utils.PagingConfiguration";
const int32_t UNKNOWN_MODE = code(0x890088d1);
const int32_t UNKNOWN_OPERATION = code(0x890088d2);

typedef PagingConfiguration::PriorityMatrix Matrix;

std::string workingDirectory() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

void expectMatrix(const PagingConfiguration& record, const int32_t (&expected)[3][3], const char* what) {
    Matrix matrix;
    record.getPriorityMatrix(matrix);
    for (int mode = 0; mode < 3; ++mode)
        for (int operation = 0; operation < 3; ++operation)
            EXPECT_EQ(expected[mode][operation], matrix[mode][operation])
                << what << " mode " << mode << " operation " << operation;
}

void expectSame(const PagingConfiguration& a, const PagingConfiguration& b) {
    EXPECT_EQ(a.getBlockSize(), b.getBlockSize());
    EXPECT_EQ(a.getDiskSpace(), b.getDiskSpace());
    EXPECT_EQ(a.getBitmapBits(), b.getBitmapBits());
    EXPECT_EQ(a.getPath(), b.getPath());
    EXPECT_EQ(a.getPmeType(), b.getPmeType());
    Matrix matrix;
    a.getPriorityMatrix(matrix);
    expectMatrix(b, matrix, "copy");
}

const int32_t PAGING_MATRIX[3][3] = {{1, 1, 1}, {1, 5, 1}, {1, 10, 1}};
const int32_t ZERO_MATRIX[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

TEST(PagingConfigurationTest, EachStoreStartsWithItsDefaults) {
    struct Defaults {
        const char* store;
        uint32_t blockSize;
        uint64_t diskSpace;
        uint64_t bitmapBits;
        const char* folder;
        bool paging;  // paging stores have the default paging matrix, journaling ones zeros
    };
    const Defaults table[] = {
        {"PagingTasksInput", 4096, 4294967296ull, 4294967295ull, "paging", true},
        {"PagingTasksOutput", 4096, 4294967296ull, 4294967295ull, "paging", true},
        {"PagingCommonData", 102400, 8589934592ull, 4294967295ull, "paging", true},
        {"JournalingSessions", 2048, 536870912ull, 10000, "journaling", false},
        {"JournalingTasks", 384, 1073741824ull, 2000000, "journaling", false},
        {"JournalingSessionTagConfig", 256, 30000, 100, "journaling", false},
    };
    for (const Defaults& d : table) {
        PagingConfiguration record = PagingConfiguration::getInstance(d.store);
        EXPECT_EQ(d.blockSize, record.getBlockSize()) << d.store;
        EXPECT_EQ(d.diskSpace, record.getDiskSpace()) << d.store;
        EXPECT_EQ(d.bitmapBits, record.getBitmapBits()) << d.store;
        EXPECT_EQ(2, record.getPmeType()) << d.store;
        EXPECT_EQ(workingDirectory() + "/" + d.folder + "/", record.getPath().c_str()) << d.store;
        expectMatrix(record, d.paging ? PAGING_MATRIX : ZERO_MATRIX, d.store);
    }
}

TEST(PagingConfigurationTest, AnUnknownStoreNameIsLoggedAndGivesAnEmptyRecord) {
    testing_util::LogCollector log(PAGING_CONFIGURATION_TEST_LOGGER);
    PagingConfiguration record = PagingConfiguration::getInstance("pagingtasksinput");
    EXPECT_EQ(0u, record.getBlockSize());
    EXPECT_EQ(0u, record.getDiskSpace());
    EXPECT_EQ(ACE_CString(""), record.getPath());
    ASSERT_EQ(1u, log.messagesAt("ERROR").size());
    EXPECT_NE(std::string::npos, log.messagesAt("ERROR")[0].find("Code[S35027]"));
}

TEST(PagingConfigurationTest, StoreElementOverridesOnlyWhatItGives) {
    TestXml xml(R"(<JournalingTasks path="" blockSize="" bitmapBits="5000000000" diskSpace="12345678901"
                                     pmeType="1"/>)");
    PagingConfiguration record = PagingConfiguration::getInstance("JournalingTasks");
    record.parse(xml.root());
    EXPECT_EQ(384u, record.getBlockSize());  // empty: kept
    EXPECT_EQ(ACE_CString(""), record.getPath());  // empty: taken
    EXPECT_EQ(5000000000ull, record.getBitmapBits());
    EXPECT_EQ(12345678901ull, record.getDiskSpace());
    EXPECT_EQ(1, record.getPmeType());
}

TEST(PagingConfigurationTest, PagingModeElementsSetTheirRowAndALaterOneWins) {
    TestXml xml(R"(<PagingTasksInput>
                     <PagingMode name="fast" writePriority="7"/>
                     <Other name="normal" readPriority="9"/>
                     <PagingMode name="fastest" readPriority="2" writePriority="3" removePriority="4"/>
                     <PagingMode name="fastest" removePriority="8"/>
                   </PagingTasksInput>)");
    PagingConfiguration record = PagingConfiguration::getInstance("PagingTasksInput");
    record.parse(xml.root());
    const int32_t expected[3][3] = {{1, 1, 1}, {0, 7, 0}, {0, 0, 8}};
    expectMatrix(record, expected, "parsed");
}

TEST(PagingConfigurationTest, AModeNameInTheWrongCaseIsLoggedThreeTimesAndChangesNothing) {
    TestXml xml(R"(<PagingTasksInput><PagingMode name="Fast" writePriority="7"/></PagingTasksInput>)");
    PagingConfiguration record = PagingConfiguration::getInstance("PagingTasksInput");
    testing_util::LogCollector log(PAGING_CONFIGURATION_TEST_LOGGER);
    record.parse(xml.root());
    expectMatrix(record, PAGING_MATRIX, "unchanged");
    std::vector<std::string> errors = log.messagesAt("ERROR");
    ASSERT_EQ(3u, errors.size());
    for (const std::string& line : errors) EXPECT_EQ(0u, line.find("Code[S35025]")) << line;
}

TEST(PagingConfigurationTest, GetPriorityChecksTheModeFirstThenTheOperation) {
    PagingConfiguration record = PagingConfiguration::getInstance("PagingTasksInput");
    EXPECT_EQ(10, record.getPriority(2, 1));
    struct Case {
        int32_t mode, operation, code;
        const char* argument;
    };
    const Case cases[] = {
        {3, 0, UNKNOWN_MODE, "3"},
        {-1, 1, UNKNOWN_MODE, "-1"},
        {3, 3, UNKNOWN_MODE, "3"},
        {0, -1, UNKNOWN_OPERATION, "-1"},
        {1, 3, UNKNOWN_OPERATION, "3"},
    };
    for (const Case& c : cases) {
        RaisedError raised = raisedBy([&] { record.getPriority(c.mode, c.operation); });
        EXPECT_EQ(c.code, raised.code) << c.mode << "," << c.operation;
        EXPECT_EQ(std::vector<std::string>{c.argument}, raised.arguments) << c.mode << "," << c.operation;
    }
}

TEST(PagingConfigurationTest, NamesMapToIndicesAndUnknownNamesRaise) {
    EXPECT_EQ(PagingConfiguration::PAGE_FASTEST, PagingConfiguration::getOperatingMode("fastest"));
    EXPECT_EQ(PagingConfiguration::REMOVE, PagingConfiguration::getOperationType("removePriority"));
    RaisedError mode = raisedBy([] { PagingConfiguration::getOperatingMode("slow"); });
    EXPECT_EQ(UNKNOWN_MODE, mode.code);
    EXPECT_EQ(std::vector<std::string>{"slow"}, mode.arguments);
    RaisedError operation = raisedBy([] { PagingConfiguration::getOperationType("ReadPriority"); });
    EXPECT_EQ(UNKNOWN_OPERATION, operation.code);
    EXPECT_EQ(std::vector<std::string>{"ReadPriority"}, operation.arguments);
}

TEST(PagingConfigurationTest, CopiesCarryEveryFieldAndTheWholeMatrix) {
    TestXml xml(R"(<PagingCommonData path="/data/p" blockSize="512" diskSpace="99" bitmapBits="7" pmeType="0">
                     <PagingMode name="normal" readPriority="4" writePriority="5" removePriority="6"/>
                   </PagingCommonData>)");
    PagingConfiguration parsed = PagingConfiguration::getInstance("PagingCommonData");
    parsed.parse(xml.root());
    PagingConfiguration copied(parsed);
    PagingConfiguration assigned = PagingConfiguration::getInstance("JournalingTasks");
    assigned = parsed;
    expectSame(parsed, copied);
    expectSame(parsed, assigned);
    EXPECT_EQ(ACE_CString("/data/p"), assigned.getPath());
    EXPECT_EQ(6, assigned.getPriority(0, 2));
}

}  // namespace
