#include "servers/tep/daemon/settings/SearchPath.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace tep;

namespace {

std::string serviceEnvironmentTestText(const ACE_CString& value) {
    return std::string(value.c_str(), value.length());
}

TEST(ServiceEnvironmentTest, VersionTypeAndSearchPathFromTheProgramPath) {
    struct Case {
        const char* program;
        const char* version;
        const char* type;
        const char* searchPath;
    };
    const Case cases[] = {
        {"/opt/kelo/4.0/linux/bin/tep", "4.0", "linux", "/k/4.0/linux/lib64:/k/4.0/linux/bin:/usr/bin:/bin"},
        {"/4.0/linux/bin/tep", "", "linux", "/k/linux/lib64:/k/linux/bin:/usr/bin:/bin"},
        {"4.0/linux/bin/tep", "", "linux", "/k/linux/lib64:/k/linux/bin:/usr/bin:/bin"},
        {"bin/tep", "", "", "/k/lib64:/k/bin:/usr/bin:/bin"},
        {"tep", "", "", "/k/lib64:/k/bin:/usr/bin:/bin"},
        {"/tep", "", "", "/k/lib64:/k/bin:/usr/bin:/bin"},
        {"", "", "", "/k/lib64:/k/bin:/usr/bin:/bin"},
    };
    for (const Case& c : cases) {
        const ACE_CString version = programPathPart(c.program, 3);
        const ACE_CString type = programPathPart(c.program, 2);
        EXPECT_EQ(c.version, serviceEnvironmentTestText(version)) << c.program;
        EXPECT_EQ(c.type, serviceEnvironmentTestText(type)) << c.program;
        EXPECT_EQ(c.searchPath, serviceEnvironmentTestText(serviceSearchPath("/k", version, type, "/usr/bin:/bin"))) << c.program;
    }
    // No empty entry, which would stand for the current folder.
    EXPECT_EQ("/k/4.0/linux/lib64:/k/4.0/linux/bin", serviceEnvironmentTestText(serviceSearchPath("/k", "4.0", "linux", "")));
}

TEST(ServiceEnvironmentTest, TheManagerAnswersForTheRunningProgram) {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    ASSERT_GT(length, 0);
    const ACE_CString program(buffer, static_cast<size_t>(length));
    const ServiceManager& manager = *ServiceManager::instance();
    const TepEnvironment& environment = TepEnvironment::instance();
    EXPECT_EQ(serviceEnvironmentTestText(programPathPart(program, 3)), serviceEnvironmentTestText(environment.getKELOVersionNum()));
    EXPECT_EQ(serviceEnvironmentTestText(programPathPart(program, 2)), serviceEnvironmentTestText(environment.getKELOBinaryType()));
    EXPECT_EQ("/k", serviceEnvironmentTestText(environment.getKeloHome()));
    const char* inherited = getenv("PATH");
    EXPECT_EQ(serviceEnvironmentTestText(serviceSearchPath("/k", environment.getKELOVersionNum(), environment.getKELOBinaryType(),
                                     inherited ? inherited : "")),
              serviceEnvironmentTestText(environment.getEnvPath()));
    const char* libraries = getenv("LD_LIBRARY_PATH");
    EXPECT_EQ(libraries ? libraries : "", serviceEnvironmentTestText(environment.getEnvLibPath()));
    EXPECT_FALSE(manager.isShuttingDown());
}

}  // namespace
