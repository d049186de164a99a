#include "profile/tests/ProfileDocuments.h"

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_util::ChildProcess;
using testing_util::TempDir;

// What the single-host agent does with a command line before it starts it:
// "${ANK_TOP}/kelo/" becomes the stack folder.
std::string resolvedInStack(const ACE_CString& text, const std::string& stack) {
    std::string resolved(text.c_str());
    const std::string top = "${ANK_TOP}/kelo";
    for (size_t at = resolved.find(top); at != std::string::npos; at = resolved.find(top, at + stack.size()))
        resolved.replace(at, top.size(), stack);
    return resolved;
}

TEST_F(ProfileTest, TheSampleProfileGivesAnInstanceManagerStartThatRunsOnThisMachine) {
    load(testing_util::readFile(std::string(KELO_SOURCE_DIR) + "/samples/sampleAppProfile.xml"));
    EXPECT_EQ(ACE_CString("SampleApp"), profile->getApplicationName());
    EXPECT_TRUE(profile->hasService("SampleService"));
    EXPECT_EQ(ACE_CString("SampleService"), profile->getSessionServiceName("ShortRunningTasks"));

    ACE_CString command;
    IApplicationProfile::TextList environment;
    ACE_CString workDir;
    profile->getTepStartCmd(OrkTepExecution::LINUX_HOST_TYPE, command);
    profile->getTepEnvironment(OrkTepExecution::LINUX_HOST_TYPE, environment);
    profile->getTepWorkDir(OrkTepExecution::LINUX_HOST_TYPE, workDir);

    // A stack folder with an instance manager that reports what it was started with.
    TempDir stack;
    ::mkdir(stack.file("bin").c_str(), 0755);
    ::mkdir(stack.file("lib").c_str(), 0755);
    ::mkdir(stack.file("work").c_str(), 0755);
    testing_util::writeFile(stack.file("bin/tep"),
                            "#!/bin/sh\necho \"$0|$(pwd)|$LD_LIBRARY_PATH|$KELO_HOME|$PATH\" > \"$1\"\n");
    ::chmod(stack.file("bin/tep").c_str(), 0755);

    std::map<std::string, std::string> env;
    for (const ACE_CString& entry : environment) {
        std::string text = resolvedInStack(entry, stack.path());
        env[text.substr(0, text.find('='))] = text.substr(text.find('=') + 1);
    }
    const std::string program = resolvedInStack(command, stack.path());
    const std::string report = stack.file("report");
    ChildProcess tep({program, report}, env, resolvedInStack(workDir, stack.path()));
    ASSERT_EQ(0, tep.wait()) << program;
    const std::string inherited = ::getenv("PATH") ? ::getenv("PATH") : "";
    EXPECT_EQ(stack.file("bin/tep") + "|" + stack.file("work") + "|" + stack.file("lib") + "|" + stack.path() + "|" +
                  inherited + "\n",
              testing_util::readFile(report));
}

}  // namespace
