// The program a test starts gets the arguments and the environment it was
// given, made before the fork.
#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testing_util::ChildProcess;
using testing_util::readFile;

// A shell child prints its arguments, four variables and its working directory into a file in a
// temporary folder, and the test compares that text once the child has been waited for.
TEST(ChildProcessTest, TheProgramSeesItsArgumentsAndTheChangedEnvironment) {
    ASSERT_EQ(0, setenv("CHILD_TEST_DROPPED", "parent", 1));
    ASSERT_EQ(0, setenv("CHILD_TEST_REPLACED", "parent", 1));
    ASSERT_EQ(0, setenv("CHILD_TEST_INHERITED", "parent", 1));
    testing_util::TempDir dir;
    const std::string out = dir.file("out");
    {
        // With -c, sh takes "first" as $0 and "two words" as $1. ${CHILD_TEST_DROPPED-unset} has
        // no colon, so it prints "unset" only if the empty value removed the variable.
        ChildProcess child({"/bin/sh", "-c",
                            "echo \"$0 [$1]\"; echo \"${CHILD_TEST_DROPPED-unset} $CHILD_TEST_REPLACED "
                            "$CHILD_TEST_INHERITED $CHILD_TEST_ADDED\"; pwd",
                            "first", "two words"},
                           {{"CHILD_TEST_DROPPED", ""}, {"CHILD_TEST_REPLACED", "child"}, {"CHILD_TEST_ADDED", "new"}},
                           dir.path(), out);
        EXPECT_EQ(0, child.wait());
    }
    // Later tests in this process would otherwise inherit these.
    for (const char* name : {"CHILD_TEST_DROPPED", "CHILD_TEST_REPLACED", "CHILD_TEST_INHERITED"}) unsetenv(name);
    EXPECT_EQ("first [two words]\nunset child parent new\n" + dir.path() + "\n", readFile(out));
}

}  // namespace
