// The diagnostic profile placed in a stack folder as scripts/run.sh places it
// (scripts/add-profile.sh): once, with a GUID of its own, readable by the
// stack's user only, and never over a profile that is already there.
#include "profile/tests/ProfileDocuments.h"

#include "testing/ChildProcess.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// An absolute path from the source tree, so the tests do not depend on the folder they are run
// from.
const std::string SAMPLE = std::string(KELO_SOURCE_DIR) + "/samples/vorping4.0.xml";

// Passes the stack folder first and the profile to copy second, then blocks until the script ends.
// The result is its exit status; the tests expect 0 both when a profile is placed and when one is
// already there.
int placeProfile(const std::string& stack) {
    testing_util::ChildProcess script({"/bin/bash", std::string(KELO_SOURCE_DIR) + "/scripts/add-profile.sh", stack, SAMPLE});
    return script.wait();
}

// Gives the text of the first GUID element. The pattern accepts an empty element, so "" means
// either a missing or an empty GUID.
std::string guidOf(const std::string& profile) {
    testing_util::RegexMatch found;
    const testing_util::Regex guid("<ApplicationProfileGuid>([^<]*)</ApplicationProfileGuid>");
    return testing_util::regexSearch(profile, found, guid) ? found[1].str() : "";
}

TEST_F(ProfileTest, TheDiagnosticProfileIsPlacedOnceWithAGuidOfItsOwn) {
    testing_util::TempDir stack;
    ASSERT_EQ(0, placeProfile(stack.path()));
    const std::string placed = stack.file("profiles/enabled/vorping4.0.xml");
    struct stat status {};
    ASSERT_EQ(0, ::stat(placed.c_str(), &status));
    // The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits, so a stray
    // special bit fails the test as well as a wrong permission.
    EXPECT_EQ(0600u, status.st_mode & 07777);

    const std::string text = testing_util::readFile(placed);
    const std::string guid = guidOf(text);
    EXPECT_TRUE(testing_util::regexMatch(guid, testing_util::Regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << guid;
    // Reading the placed text through the profile parser shows that it is still a usable profile,
    // not just text in which the pattern finds a GUID.
    load(text);
    EXPECT_EQ(ACE_CString(guid.c_str()), profile->getApplicationProfileGuid());
    EXPECT_EQ(ACE_CString("vorping4.0"), profile->getApplicationName());

    // A second set-up keeps the profile and its GUID.
    ASSERT_EQ(0, placeProfile(stack.path()));
    // The whole text is compared, so a rewrite that kept the GUID but changed anything else would
    // fail too.
    EXPECT_EQ(text, testing_util::readFile(placed));

    // Another stack folder gets a GUID of its own.
    testing_util::TempDir other;
    ASSERT_EQ(0, placeProfile(other.path()));
    EXPECT_NE(guid, guidOf(testing_util::readFile(other.file("profiles/enabled/vorping4.0.xml"))));
}

TEST(VorpingProfilePlacementTest, AProfileAlreadyInAnyStatusFolderIsLeftAsItIs) {
    for (const char* status :
         {"enabled", "enabledsaveworkload", "disabledsaveworkload", "disablednotsaveworkload"}) {
        SCOPED_TRACE(status);
        testing_util::TempDir stack;
        const std::string folder = stack.file(std::string("profiles/") + status);
        ::mkdir(stack.file("profiles").c_str(), 0755);
        ::mkdir(folder.c_str(), 0755);
        // This text has no GUID element, so equality afterwards shows that the script neither
        // replaces an existing profile nor fills in a GUID.
        const std::string edited = "<Profile version=\"4.0\"><!-- edited --></Profile>\n";
        testing_util::writeFile(folder + "/vorping4.0.xml", edited);
        ASSERT_EQ(0, placeProfile(stack.path()));
        EXPECT_EQ(edited, testing_util::readFile(folder + "/vorping4.0.xml"));
        // A profile in one of the other three folders must also keep a second copy out of the
        // enabled folder. For "enabled" itself the file is the edited one, so the check does not
        // apply.
        if (std::string(status) != "enabled") {
            struct stat unused {};
            EXPECT_NE(0, ::stat(stack.file("profiles/enabled/vorping4.0.xml").c_str(), &unused));
        }
    }
}

}  // namespace
