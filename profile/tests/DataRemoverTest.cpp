#include "profile/ApplicationProfile.h"
#include "profile/PagingConfiguration.h"
#include "profile/StoreFileNames.h"
#include "profile/VorDataRemover.h"
#include "base/VorException.h"

#include "testing/LogCollector.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_util::TempDir;
using testing_util::writeFile;

const char* DATA_REMOVER_TEST_LOGGER = "servers.common.utils.VorDataRemover";
const int32_t NO_SUCH_STORE = static_cast<int32_t>(0x89007d25);

// A profile that knows a directory per store name and raises for any other name.
class FakeProfile : public ApplicationProfile {
public:
    FakeProfile(const char* name, const char* guid) : name_(name), guid_(guid) {}

    const ACE_CString& getApplicationName() const override { return name_; }
    const ACE_CString& getApplicationProfileGuid() const override { return guid_; }
    void getPagingConfiguration(const ACE_CString& storeName, PagingConfiguration& configuration) const override {
        asked.push_back(storeName.c_str());
        auto found = paths.find(storeName.c_str());
        if (found == paths.end())
            vor::throwError(NO_SUCH_STORE, "", VOR_LOCATION, vor::ArgList{storeName});
        configuration.setPath(found->second.c_str());
    }

    std::map<std::string, std::string> paths;
    mutable std::vector<std::string> asked;

private:
    ACE_CString name_;
    ACE_CString guid_;
};

std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The stores share two folders, as the profile's defaults do: one for paging, one for journaling.
class DataRemoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(paging());
        fs::create_directory(journaling());
        for (size_t i = 0; i < vor::STORE_KIND_COUNT; ++i) {
            std::string kind = vor::STORE_KINDS[i].name;
            profile->paths[kind] = kind.rfind("Paging", 0) == 0 ? paging() : journaling() + "/";
        }
    }
    std::string paging() const { return dir.file("paging"); }
    std::string journaling() const { return dir.file("journaling"); }
    std::string folderOf(const std::string& kind) const {
        return kind.rfind("Paging", 0) == 0 ? paging() : journaling();
    }
    // Writes the files a store of this application would, plus a file of another application.
    void fillStores() {
        for (size_t i = 0; i < vor::STORE_KIND_COUNT; ++i) {
            std::string folder = folderOf(vor::STORE_KINDS[i].name);
            std::string stem = std::string("App1.G7") + vor::STORE_KINDS[i].suffix;
            writeFile(folder + "/" + stem + ".0", "block");
            writeFile(folder + "/" + stem + ".0.1", "rolling part");
            writeFile(folder + "/" + "XApp1.G7" + vor::STORE_KINDS[i].suffix + ".0", "another application");
        }
        writeFile(paging() + "/App2.G7.task.input.paging.0", "another application");
        writeFile(paging() + "/notes.txt", "unrelated");
    }

    TempDir dir;
    Ref<FakeProfile> profile{new FakeProfile("App1", "G7")};
    VorDataRemover remover;
};

TEST(StoreFileNamesTest, StemIsTheJoinedPrefixAndTheKindsSuffix) {
    EXPECT_EQ(ACE_CString("App1.G7"), vor::joinName("App1", "G7"));
    EXPECT_EQ(ACE_CString("App1.G7.task.input.paging"), vor::storeFileStem("PagingTasksInput", "App1.G7"));
    EXPECT_EQ(ACE_CString("App1.G7.sessiontag.journaling"),
              vor::storeFileStem("JournalingSessionTagConfig", "App1.G7"));
    EXPECT_EQ(ACE_CString("App1.G7"), vor::storeFileStem("pagingtasksinput", "App1.G7"));
}

TEST_F(DataRemoverTest, EmptyStoresGiveSuccessAndEverythingRemoved) {
    bool allRemoved = false;
    EXPECT_EQ(0, remover.removeData(profile.get(), allRemoved));
    EXPECT_TRUE(allRemoved);
    EXPECT_EQ((std::vector<std::string>{"PagingTasksInput", "PagingCommonData", "JournalingTasks",
                                        "JournalingSessions", "PagingTasksOutput", "JournalingSessionTagConfig"}),
              profile->asked);
}

TEST_F(DataRemoverTest, RemovesOnlyThisApplicationsFiles) {
    fillStores();
    bool allRemoved = false;
    EXPECT_EQ(0, remover.removeData(profile.get(), allRemoved));
    EXPECT_TRUE(allRemoved);
    EXPECT_EQ((std::set<std::string>{"XApp1.G7.task.input.paging.0", "XApp1.G7.task.output.paging.0",
                                     "XApp1.G7.commondata.paging.0", "App2.G7.task.input.paging.0", "notes.txt"}),
              filesIn(paging()));
    EXPECT_EQ((std::set<std::string>{"XApp1.G7.task.journaling.0", "XApp1.G7.session.journaling.0",
                                     "XApp1.G7.sessiontag.journaling.0"}),
              filesIn(journaling()));
}

TEST_F(DataRemoverTest, MissingDirectoryClearsTheFlagAndTheOtherKindsAreCleaned) {
    fillStores();
    profile->paths["JournalingTasks"] = dir.file("gone");
    testing_util::LogCollector log(DATA_REMOVER_TEST_LOGGER);
    bool allRemoved = true;
    EXPECT_EQ(0, remover.removeData(profile.get(), allRemoved));
    EXPECT_FALSE(allRemoved);
    EXPECT_EQ(0u, filesIn(journaling()).count("App1.G7.session.journaling.0"));
    EXPECT_EQ(1u, filesIn(journaling()).count("App1.G7.task.journaling.0"));
    std::vector<std::string> debug = log.messagesAt("DEBUG");
    EXPECT_NE(debug.end(), std::find(debug.begin(), debug.end(),
                                     "VorDataRemover::removeData Trying to clean up JournalingTasks files, but "
                                     "directory " + dir.file("gone") + " does not exist"));
    EXPECT_TRUE(log.messagesAt("WARN").empty());
}

TEST_F(DataRemoverTest, EntryThatCannotBeDeletedClearsTheFlag) {
    const std::string stuck = paging() + "/App1.G7.commondata.paging.9";
    fs::create_directory(stuck);
    writeFile(stuck + "/inside", "x");
    testing_util::LogCollector log(DATA_REMOVER_TEST_LOGGER);
    bool allRemoved = true;
    EXPECT_EQ(0, remover.removeData(profile.get(), allRemoved));
    EXPECT_FALSE(allRemoved);
    std::vector<std::string> debug = log.messagesAt("DEBUG");
    EXPECT_NE(debug.end(), std::find(debug.begin(), debug.end(),
                                     "VorDataRemover::removeData Failed to delete file : " + stuck));
}

TEST_F(DataRemoverTest, ProfileErrorStopsAtThatKindAndIsKept) {
    fillStores();
    profile->paths.erase("JournalingTasks");
    testing_util::LogCollector log(DATA_REMOVER_TEST_LOGGER);
    bool allRemoved = false;
    EXPECT_EQ(NO_SUCH_STORE, remover.removeData(profile.get(), allRemoved));
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(NO_SUCH_STORE, error->getCode());
    ASSERT_EQ(1u, error->getArguments().size());
    EXPECT_EQ(ACE_CString("JournalingTasks"), error->getArguments()[0]);
    // Kinds before the failing one are cleaned; the ones after it are left alone.
    EXPECT_EQ(0u, filesIn(paging()).count("App1.G7.task.input.paging.0"));
    EXPECT_EQ(0u, filesIn(paging()).count("App1.G7.commondata.paging.0"));
    EXPECT_EQ(1u, filesIn(journaling()).count("App1.G7.session.journaling.0"));
    EXPECT_EQ(1u, filesIn(paging()).count("App1.G7.task.output.paging.0"));
    std::vector<std::string> warnings = log.messagesAt("WARN");
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(0u, warnings[0].find("Code[S32037]: ")) << warnings[0];
}

TEST_F(DataRemoverTest, NoProfileIsAnErrorNotACrash) {
    bool allRemoved = false;
    EXPECT_EQ(static_cast<int32_t>(0x81000001), remover.removeData(Ref<IApplicationProfile>(), allRemoved));
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    EXPECT_NE(nullptr, error);
}

}  // namespace
