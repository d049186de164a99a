#include "base/CatalogueErrors.h"
#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "base/VorException.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace {

class CatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }
};

TEST_F(CatalogueTest, FillsPlaceholdersInOrder) {
    ACE_CString text;
    ASSERT_EQ(0, KeloI18n::instance()->i18n(61002, vor::ArgList{"A", "B"}, text));
    EXPECT_STREQ("A messaging driver operation failed with code A: B", text.c_str());
    EXPECT_STREQ("A messaging driver operation failed with code -9: Bad file descriptor",
                 vor::formatMessage(61002, "-9", "Bad file descriptor").c_str());
}

TEST_F(CatalogueTest, WithoutArgumentsThePatternIsReturnedUnchanged) {
    ACE_CString text;
    ASSERT_EQ(0, KeloI18n::instance()->i18n(61002, text));
    EXPECT_STREQ("A messaging driver operation failed with code {0}: {1}", text.c_str());
    EXPECT_STREQ(text.c_str(), vor::messageText(61002).c_str());
}

TEST_F(CatalogueTest, UnknownIdFailsAndLeavesTheTextAlone) {
    ACE_CString text("unchanged");
    EXPECT_EQ(vor::I18N_NO_ENTRY, KeloI18n::instance()->i18n(999999, text));
    EXPECT_STREQ("unchanged", text.c_str());
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(vor::I18N_NO_ENTRY, error->getCode());
    EXPECT_EQ(vor::I18N_NULL_KEY, KeloI18n::instance()->i18n(static_cast<const char*>(nullptr), text));
    delete vor::takeLastError();
    EXPECT_STREQ("", vor::formatMessage(999999, "x").c_str());
}

TEST_F(CatalogueTest, MessageTextOfThreeTexts) {
    EXPECT_STREQ("Allocation a1 could not be changed to 3 slots: gone",
                 vor::makeMessageText(33009, "a1", "3", "gone").c_str());
    EXPECT_STREQ("", vor::makeMessageText(999999, "a", "b", "c").c_str());
    delete vor::takeLastError();
}

TEST_F(CatalogueTest, SecondInitReturnsZero) { EXPECT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

TEST_F(CatalogueTest, Utf8TextLongerThanTwiceItsLengthPlus17) {
    // Each euro sign is one UTF-16 unit but three UTF-8 bytes.
    std::string euros;
    for (int i = 0; i < 100; ++i) euros += "\xE2\x82\xAC";
    ACE_CString text;
    ASSERT_EQ(0, KeloI18n::instance()->i18n(61001, vor::ArgList{ACE_CString(euros.c_str())}, text));
    EXPECT_EQ(euros, std::string(text.c_str(), text.length()));
}

TEST_F(CatalogueTest, ErrorLogLine) {
    VorErrorInfo error(static_cast<int32_t>(0x8d00ea62), "Dir.cpp:12", "", "", vor::ArgList{"/x", "denied"});
    EXPECT_STREQ("Code[S60002]: Dir.cpp:12   The directory /x could not be created or is not readable and writable: denied",
                 vor::errorLogText(error).c_str());
    VorErrorInfo unknown(-1, "a:1", "d", "n", vor::ArgList());
    EXPECT_STREQ("Code[S16777215]: a:1 d n ERROR", vor::errorLogText(unknown).c_str());
}

// An id given twice keeps only one of its texts, silently: each id is
// defined once.
TEST_F(CatalogueTest, EveryIdIsDefinedOnce) {
    std::ifstream in(KELO_RESOURCES_SOURCE);
    std::set<unsigned long> seen;
    testing_util::Regex key(R"(^\s*(\d+)\s*\{)");
    testing_util::RegexMatch m;
    for (std::string line; std::getline(in, line);)
        if (testing_util::regexSearch(line, m, key)) {
            EXPECT_TRUE(seen.insert(std::stoul(m[1])).second) << "id " << m[1] << " twice";
        }
    EXPECT_FALSE(seen.empty());
}

// The message ids a source names, in the forms the code writes them: error
// codes as eight-digit hex literals with the error bit set (with or without a
// suffix; the id is the low 24 bits, and component 0 holds the system's own
// codes, not the catalogue's), `errorCode(COMPONENT_..., id)`, the entries of
// an `enum MessageId` (texts logged by id), constants named MSG_..., ..._ID
// or ..._RECORD, and the tools' usage ids.
std::set<unsigned long> idsNamedIn(const std::string& text) {
    std::set<unsigned long> ids;
    // A GUID's first word ("{0xDF0B3D60, 0x548F, ...") is no message code.
    static const testing_util::Regex code(R"(\b0[xX]([89a-dA-D][0-9a-fA-F]{7})[uUlL]*\b(?!\s*,\s*0[xX][0-9a-fA-F]{4}\s*,))");
    for (const auto& m : testing_util::regexFindAll(text, code)) {
        const unsigned long value = std::stoul(m[1].str(), nullptr, 16);
        if ((value >> 24 & 0x3f) != 0 || (value & 0xffffff) == 0) ids.insert(value & 0xffffff);
    }
    // Each form with a word it cannot do without: the regular expressions are slow, and most
    // sources have none of them.
    static const std::pair<const char*, testing_util::Regex> decimalForms[] = {
        {"errorCode(", testing_util::Regex(R"(\berrorCode\(\s*(?:vor::)?COMPONENT_\w+\s*,\s*(\d+)\s*[,)])")},
        {"MSG_", testing_util::Regex(R"(\bMSG_[A-Z0-9_]+\s*=\s*(\d+)\s*;)")},
        {"_ID", testing_util::Regex(R"(\b[A-Z][A-Z0-9_]*_ID\s*=\s*(\d+)\s*;)")},
        {"_RECORD", testing_util::Regex(R"(\b[A-Z][A-Z0-9_]*_RECORD\s*=\s*(\d+)\s*;)")},
        {"usageId", testing_util::Regex(R"(\busageId\s*=\s*(\d+)\s*;)")},
        {"usage(", testing_util::Regex(R"(\busage\(\s*"[^"]*"\s*,\s*(\d+)\s*,)")},
    };
    for (const auto& [word, form] : decimalForms) {
        if (text.find(word) == std::string::npos) continue;
        for (const auto& m : testing_util::regexFindAll(text, form)) ids.insert(std::stoul(m[1]));
    }
    if (text.find("enum MessageId") == std::string::npos) return ids;
    static const testing_util::Regex messageEnum(R"(enum\s+MessageId\b[^{]*\{([^}]*)\})");
    static const testing_util::Regex enumEntry(R"(\b[A-Z][A-Z0-9_]*\s*=\s*(\d+)\b)");
    for (const auto& block : testing_util::regexFindAll(text, messageEnum)) {
        const std::string entries = block[1].str();
        for (const auto& m : testing_util::regexFindAll(entries, enumEntry)) ids.insert(std::stoul(m[1]));
    }
    return ids;
}

TEST(CatalogueIdWalk, FindsEachFormOfAnIdAndPassesOverOtherNumbers) {
    const struct {
        const char* source;
        std::set<unsigned long> ids;
    } cases[] = {
        {"const int32_t X = static_cast<int32_t>(0x86004E55u);", {20053}},
        {"{0xC6004E5C, 0x890084d9}", {20060, 34009}},
        {"int c = vor::errorCode(vor::COMPONENT_API, 20054, true);", {20054}},
        {"enum MessageId : int32_t {\n    MSG_A = 3016,\n    B = 3017,\n};", {3016, 3017}},
        {"const int32_t MSG_CLOSED = 51014; const int32_t USAGE_ID = 51009; const int32_t OPENED_RECORD = 3005;",
         {51014, 51009, 3005}},
        {"usage_.usageId = 50867; spec = usage(\"aux\", 51015,\n \"Usage: x\");", {50867, 51015}},
        {"const uint32_t UNKNOWN = 0xc0000000u;", {0}},
        // The system's own codes, a GUID's first word, other numbers.
        {"0xC0000005u 0x80004005u 0xffffffffu {0xDF0B3D60, 0x548F, 0x4A0B} TIMEOUT_MS = 180000; enum Mode { A = 3000 };",
         {}},
    };
    for (const auto& each : cases) EXPECT_EQ(each.ids, idsNamedIn(each.source)) << each.source;
}

// Every message id the code raises or logs must have a catalogue entry: the
// ids the sources name (above) and the few raised in other forms, listed here.
TEST_F(CatalogueTest, EveryRaisedIdHasAnEntry) {
    std::set<unsigned long> entries;
    {
        std::ifstream in(KELO_RESOURCES_SOURCE);
        std::string line;
        testing_util::Regex key(R"(^\s*(\d+)\s*\{)");
        testing_util::RegexMatch m;
        while (std::getline(in, line))
            if (testing_util::regexSearch(line, m, key)) entries.insert(std::stoul(m[1]));
    }
    ASSERT_FALSE(entries.empty());

    std::set<unsigned long> raised = {61001, 61015, 62007, 62008};
    // The resource-orchestration client logs several of its messages by id alone.
    for (unsigned long id = 33001; id <= 33034; ++id) raised.insert(id);
    // So does the session manager's process, for its start and stop.
    for (unsigned long id = 38001; id <= 38009; ++id) raised.insert(id);
    // And the session object, for its audit records.
    raised.insert({3006, 3007, 3010, 3011, 3014, 3015});
    // And the client front end, for its attach record.
    raised.insert(3008);
    // And the instance manager, for control codes that no setting names, its
    // start and its new service instances, and its workload records.
    for (unsigned long id = 40104; id <= 40107; ++id) raised.insert(id);
    for (unsigned long id = 40091; id <= 40093; ++id) raised.insert(id);
    for (unsigned long id = 3016; id <= 3021; ++id) raised.insert(id);
    for (unsigned long id = 40085; id <= 40087; ++id) raised.insert(id);
    // And the deployment tool's exits that the instance manager turns into codes.
    for (unsigned long id = 87051; id <= 87065; ++id) raised.insert(id);
    // And the deployment library, for its missing KELO_HOME line.
    raised.insert(87021);
    // And the director's registry, for a profile setting no longer used.
    raised.insert(25031);
    // And its registration, for the hint added to a name registered already.
    raised.insert(25268);
    // And its administration commands: what failed, recorded application
    // states, lock reasons, their INFO lines and audit records.
    raised.insert({25002, 25217, 25218, 25219, 25220, 25221, 25233, 25234, 25246, 25247, 25249, 25307});
    for (unsigned long id = 25276; id <= 25279; ++id) raised.insert(id);
    for (unsigned long id = 25290; id <= 25297; ++id) raised.insert(id);
    raised.insert({25283, 25314, 25315});
    // And the view and session-control commands: what failed, the reasons
    // sent with a control, and their audit records.
    raised.insert({25222, 25223, 25265, 25266, 25267, 25271, 25272, 25273, 25275, 32009});
    for (unsigned long id = 25225; id <= 25228; ++id) raised.insert(id);
    for (unsigned long id = 25284; id <= 25289; ++id) raised.insert(id);
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(KELO_SOURCE_DIR); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        // Test helpers (tests/, and the shared ones in testing/) raise codes of their own making.
        const bool testHelpers = name == "tests" || (name == "testing" && it.depth() == 0);
        if (it->is_directory() && (name.rfind("build", 0) == 0 || testHelpers || name[0] == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(it->path());
        std::stringstream content;
        content << in.rdbuf();
        const std::set<unsigned long> named = idsNamedIn(content.str());
        raised.insert(named.begin(), named.end());
    }
    for (unsigned long id : raised) {
        EXPECT_TRUE(entries.count(id)) << "no catalogue entry for message id " << id;
        ACE_CString text;
        EXPECT_EQ(0, KeloI18n::instance()->i18n(static_cast<int32_t>(id), text)) << id;
    }
}

}  // namespace
