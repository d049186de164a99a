#include "testing/ErrorExpectations.h"
#include "testing/LogCollector.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tep;
using testing_util::LogCollector;

namespace {

std::string serviceDefinitionTestText(const ACE_CString& value) {
    return std::string(value.c_str(), value.length());
}

std::string envOf(const ServiceProperty& property, const char* name) {
    auto found = property.getEnv().find(name);
    return found == property.getEnv().end() ? "<unset>" : serviceDefinitionTestText(found->second);
}

// <KELO_HOME>/<version>/<type>/lib64, then the inherited library path.
std::string stackLibraryPath() {
    std::string path =
        "/k/" + serviceDefinitionTestText(tep::TepEnvironment::instance().getKELOVersionNum()) + "/" + serviceDefinitionTestText(tep::TepEnvironment::instance().getKELOBinaryType()) + "/lib64";
    if (tep::TepEnvironment::instance().getEnvLibPath().length() > 0) path += ":" + serviceDefinitionTestText(tep::TepEnvironment::instance().getEnvLibPath());
    return path;
}

// A property of application App version 3 on resource LINUX, parsed from the definition.
struct Parsed {
    explicit Parsed(const std::string& definition, const char* resource = "LINUX") : property("key", 2) {
        property.init("App", "3", definition.c_str(), resource);
        result = property.parse();
        error = lastError();
    }
    ServiceProperty property;
    int32_t result;
    RaisedError error;
};

// The profiles the tree ships and the docs show are written so that an
// instance manager's start logs no warning for them.
TEST(ServiceDefinitionTest, TheSampleProfilesServicesStartWithoutAWarning) {
    for (const char* sample : {"vorping4.0.xml", "vorexec4.0.xml", "sampleAppProfile.xml"}) {
        SCOPED_TRACE(sample);
        const std::string profile = testing_util::readFile(std::string(KELO_SOURCE_DIR) + "/samples/" + sample);
        const size_t begin = profile.find("<Service ");
        const size_t end = profile.find("</Service>");
        ASSERT_NE(std::string::npos, begin);
        ASSERT_NE(std::string::npos, end);
        LogCollector log("tep.backend.ServiceProperty");
        Parsed parsed(profile.substr(begin, end + 10 - begin));
        EXPECT_EQ(0, parsed.result);
        EXPECT_EQ(std::vector<std::string>{}, log.messagesAt("WARN"));
    }
}

TEST(ServiceDefinitionTest, DefinitionBecomesTheSettingsAndTheEnvironment) {
    ASSERT_STREQ("/k", tep::TepEnvironment::instance().getKeloHome().c_str());
    Parsed parsed(R"(<Service name="S" default="TRUE" maxOtherInstances="3x"><osTypes>)"
                  R"(<osType name="LINUX" startCmd="${KELO_DEPLOY_DIR}/svc -x" workDir="${A}/w">)"
                  R"(<env name="A">/opt/a</env><env name="PATH">/p1</env></osType>)"
                  R"(<osType name="all" startCmd="/bin/false"/></osTypes></Service>)");
    const ServiceProperty& p = parsed.property;
    ASSERT_EQ(0, parsed.result);
    EXPECT_EQ("S", serviceDefinitionTestText(p.getServiceName()));
    EXPECT_EQ("/k/deploy/App.v3", serviceDefinitionTestText(p.getDeployDir()));
    EXPECT_EQ("\"/k/deploy/App.v3\"/svc -x", serviceDefinitionTestText(p.getStartCmd()));
    EXPECT_EQ("/opt/a/w", serviceDefinitionTestText(p.getWorkDir()));
    EXPECT_TRUE(p.getIsDefault());
    EXPECT_TRUE(p.isSingleOrDefault());
    EXPECT_EQ(3, p.getMaxOtherInstances());
    EXPECT_EQ("/opt/a", envOf(p, "A"));
    EXPECT_EQ("/k/deploy/App.v3", envOf(p, "KELO_DEPLOY_DIR"));
    EXPECT_EQ(serviceDefinitionTestText(tep::TepEnvironment::instance().getKELOBinaryType()), envOf(p, "ANK_MACHINE_TYPE"));
    EXPECT_EQ("/k/deploy/App.v3:/p1:" + serviceDefinitionTestText(tep::TepEnvironment::instance().getEnvPath()), envOf(p, "PATH"));
    EXPECT_EQ("/k/deploy/App.v3:" + stackLibraryPath(), envOf(p, "LD_LIBRARY_PATH"));
    EXPECT_EQ(5u, p.getEnv().size());
    EXPECT_EQ(DEBUG_SETTING_NONE, p.getDebugSetting());
}

TEST(ServiceDefinitionTest, ProgramPathOfTheManagerHoldsTheStackFoldersFirst) {
    const std::string path = serviceDefinitionTestText(tep::TepEnvironment::instance().getEnvPath());
    const std::string installed =
        "/k/" + serviceDefinitionTestText(tep::TepEnvironment::instance().getKELOVersionNum()) + "/" + serviceDefinitionTestText(tep::TepEnvironment::instance().getKELOBinaryType());
    EXPECT_EQ(0u, path.rfind(installed + "/lib64:" + installed + "/bin", 0)) << path;
    EXPECT_EQ(std::string::npos, path.find("::")) << path;
}

TEST(ServiceDefinitionTest, EmptyDefinitionIsRefusedAndAddsNoVariable) {
    Parsed parsed("");
    EXPECT_EQ(code(0x8a009c51), parsed.result);
    EXPECT_EQ(code(0x8a009c51), parsed.error.code);
    EXPECT_TRUE(parsed.property.getEnv().empty());
}

TEST(ServiceDefinitionTest, TextThatIsNotOneWellFormedDocumentIsRefused) {
    const char* cases[] = {
        R"(<Service name="S"><osTypes></Service>)", R"(<Service name="S"/><Service name="T"/>)",
        R"(<?xml version="1.0"?><!-- no root -->)", "   ",
        R"(<Service name="S" default="true">)",
    };
    for (const char* definition : cases) {
        SCOPED_TRACE(definition);
        Parsed parsed(definition);
        EXPECT_EQ(code(0x8a009c7d), parsed.result);
        EXPECT_EQ(code(0x8a009c7d), parsed.error.code);
        ASSERT_EQ(1u, parsed.error.arguments.size());
        EXPECT_NE("", parsed.error.arguments[0]);
        // Nothing of the broken serviceDefinitionTestText was applied; the environment is still completed.
        EXPECT_EQ("", serviceDefinitionTestText(parsed.property.getServiceName()));
        EXPECT_FALSE(parsed.property.getIsDefault());
        EXPECT_EQ("/k/deploy/App.v3", envOf(parsed.property, "KELO_DEPLOY_DIR"));
    }
}

// The DTD is a FIFO: a parser that opened it would be seen by the writer side.
TEST(ServiceDefinitionTest, DefinitionNamingAnExternalDtdIsRefusedWithoutReadingIt) {
    testing_util::TempDir dir;
    const std::string dtd = dir.file("service.dtd");
    ASSERT_EQ(0, mkfifo(dtd.c_str(), 0600));
    std::atomic<bool> done(false), opened(false);
    std::thread watcher([&] {
        while (!done) {
            int fd = open(dtd.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                const char grammar[] = "<!ELEMENT Service ANY><!ATTLIST Service name CDATA #IMPLIED>";
                (void)!write(fd, grammar, sizeof grammar - 1);
                close(fd);
            }
            usleep(1000);
        }
    });
    Parsed parsed("<!DOCTYPE Service SYSTEM \"" + dtd + "\"><Service name=\"S\"/>");
    done = true;
    watcher.join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(code(0x8a009c7d), parsed.result);
    EXPECT_EQ("", serviceDefinitionTestText(parsed.property.getServiceName()));
}

TEST(ServiceDefinitionTest, RootOfAnotherNameIsReadAsTheService) {
    LogCollector log("tep.backend.ServiceDescriptor");
    Parsed parsed(R"(<Svc name="S" default="yes" maxOtherInstances="x"/>)");
    EXPECT_EQ(0, parsed.result);
    EXPECT_EQ("S", serviceDefinitionTestText(parsed.property.getServiceName()));
    EXPECT_FALSE(parsed.property.getIsDefault());
    EXPECT_FALSE(parsed.property.isSingleOrDefault());
    EXPECT_EQ(0, parsed.property.getMaxOtherInstances());
    EXPECT_TRUE(log.contains("DEBUG", "Bad root name <Svc> of service profile xml."));
}

TEST(ServiceDefinitionTest, EveryMatchingEntryAppliesTheLaterOneWinning) {
    Parsed parsed(R"(<Service name="S"><osTypes>)"
                  R"(<osType name="LINUX" startCmd="/one" workDir="/w1" packageUrl="u1">)"
                  R"(<env name="A">first</env><env name="PATH">/x</env></osType>)"
                  R"(<osType name="linux" startCmd="/other"/>)"
                  R"(<osType name="LINUX" startCmd="/two"><env name="A">second</env><env name="PATH">/y</env>)"
                  R"(<env name="B"/></osType>)"
                  R"(</osTypes></Service>)");
    const ServiceProperty& p = parsed.property;
    EXPECT_EQ("/two", serviceDefinitionTestText(p.getStartCmd()));
    EXPECT_EQ("", serviceDefinitionTestText(p.getWorkDir()));
    EXPECT_EQ("", serviceDefinitionTestText(p.getPackageUrl()));
    EXPECT_EQ("first", envOf(p, "A"));
    EXPECT_EQ("<unset>", envOf(p, "B"));
    EXPECT_EQ("/k/deploy/App.v3:/y:/x:" + serviceDefinitionTestText(tep::TepEnvironment::instance().getEnvPath()), envOf(p, "PATH"));
}

TEST(ServiceDefinitionTest, AllEntryAppliesWhenNoMatchingEntryGaveAStartCommand) {
    Parsed parsed(R"(<Service name="S"><osTypes>)"
                  R"(<osType name="all" startCmd="/first-all" preExecCmd="${KELO_HOME}/pre"/>)"
                  R"(<osType name="LINUX" workDir="/w"><env name="A">a</env></osType>)"
                  R"(<osType name="all" startCmd="/second-all"/>)"
                  R"(</osTypes></Service>)");
    const ServiceProperty& p = parsed.property;
    EXPECT_EQ("/first-all", serviceDefinitionTestText(p.getStartCmd()));
    EXPECT_EQ("/k/pre", serviceDefinitionTestText(p.getPreExecCmd()));
    EXPECT_EQ("", serviceDefinitionTestText(p.getWorkDir()));
    EXPECT_EQ("a", envOf(p, "A"));

    Parsed none(R"(<Service name="S"><osTypes><osType name="WIN" startCmd="/w"/></osTypes></Service>)");
    EXPECT_EQ(0, none.result);
    EXPECT_EQ("", serviceDefinitionTestText(none.property.getStartCmd()));
}

TEST(ServiceDefinitionTest, VariablesExpandInDefinitionOrder) {
    Parsed parsed(R"(<Service name="S"><osTypes><osType name="LINUX" startCmd="${B} ${A} ${C}" )"
                  R"(workDir="${KELO_DEPLOY_DIR}/w" logDirectory="${HOME_OF_C}">)"
                  R"(<env name="B">${A}/bin</env><env name="A">${A}/x</env><env name="C">${A}/c</env>)"
                  R"(<env name="HOME_OF_C">${C}</env><env name="D">${VERSION_NUM}-${ANK_MACHINE_TYPE}</env>)"
                  R"(</osType></osTypes></Service>)");
    const ServiceProperty& p = parsed.property;
    // A was defined after B, so B keeps the reference; A names itself and keeps it.
    EXPECT_EQ("${A}/bin", envOf(p, "B"));
    EXPECT_EQ("${A}/x", envOf(p, "A"));
    EXPECT_EQ("${A}/x/c", envOf(p, "C"));
    EXPECT_EQ("${A}/x/c", envOf(p, "HOME_OF_C"));
    EXPECT_EQ("${A}/bin ${A}/x ${A}/x/c", serviceDefinitionTestText(p.getStartCmd()));
    EXPECT_EQ("/k/deploy/App.v3/w", serviceDefinitionTestText(p.getWorkDir()));
    EXPECT_EQ("${A}/x/c", serviceDefinitionTestText(p.getLogDirectory()));
    EXPECT_EQ(serviceDefinitionTestText(tep::TepEnvironment::instance().getKELOVersionNum()) + "-" + serviceDefinitionTestText(tep::TepEnvironment::instance().getKELOBinaryType()), envOf(p, "D"));
}

TEST(ServiceDefinitionTest, OwnVariablesOfTheStackAndTheLibraryPathAreKept) {
    Parsed parsed(R"(<Service name="S" deploymentTimeout="90"><osTypes><osType name="LINUX" startCmd="/s">)"
                  R"(<env name="KELO_DEPLOY_DIR">/mine</env><env name="LD_LIBRARY_PATH">/mylib</env>)"
                  R"(<env name="Path">/other</env></osType></osTypes></Service>)");
    const ServiceProperty& p = parsed.property;
    EXPECT_EQ("/mine", envOf(p, "KELO_DEPLOY_DIR"));
    EXPECT_EQ("90", envOf(p, "BAX_CONNECTION_TIMEOUT"));
    EXPECT_EQ("90", envOf(p, "BAX_REQUEST_TIMEOUT"));
    EXPECT_EQ("/k/deploy/App.v3:/mylib:" + stackLibraryPath(), envOf(p, "LD_LIBRARY_PATH"));
    // Names are case-sensitive: Path is a variable of its own.
    EXPECT_EQ("/other", envOf(p, "Path"));
    EXPECT_EQ("/k/deploy/App.v3:" + serviceDefinitionTestText(tep::TepEnvironment::instance().getEnvPath()), envOf(p, "PATH"));
}

TEST(ServiceDefinitionTest, ControlSectionFillsTheErrorHandlingTables) {
    Parsed parsed(R"(<Service name="S" debugSetting="customized"><Control>)"
                  R"(<Timeout method="register" duration="20"/>)"
                  R"(<ControlCode method="invoke" code="1:5" action="restart"/>)"
                  R"(<Method name="sessionEnter"><Timeout duration="7" actionOnSI="keepAlive"/>)"
                  R"(<Exit actionOnWorkload="fail"/><Return controlCode="9" actionOnWorkload="retry"/>)"
                  R"(<Exception type="fatal" controlCode="^" actionOnSI="restartService"/></Method>)"
                  R"(</Control></Service>)");
    const ServiceProperty& p = parsed.property;
    ASSERT_EQ(0, parsed.result);
    EXPECT_EQ(DEBUG_SETTING_CUSTOMIZED, p.getDebugSetting());
    EXPECT_EQ(60, p.getMethodTimeout(METHOD_REREGISTER));
    EXPECT_EQ(SI_RESTART_SERVICE, p.getActionOnSIForServiceReturn(METHOD_INVOKE, 2));
    EXPECT_EQ(WORKLOAD_SUCCEED, p.getActionOnWorkloadForServiceReturn(METHOD_INVOKE, 2));
    EXPECT_EQ(7, p.getMethodTimeout(METHOD_SESSION_ENTER));
    EXPECT_EQ(SI_KEEP_ALIVE, p.getActionOnSIForServiceTimeout(METHOD_SESSION_ENTER));
    EXPECT_EQ(WORKLOAD_FAIL, p.getActionOnWorkloadForServiceExit(METHOD_SESSION_ENTER));
    EXPECT_EQ(WORKLOAD_RETRY, p.getActionOnWorkloadForServiceReturn(METHOD_SESSION_ENTER, 9));
    EXPECT_EQ(SI_RESTART_SERVICE, p.getActionOnSIForServiceException(METHOD_SESSION_ENTER, FAILURE_FATAL, 0));
}

TEST(ServiceDefinitionTest, BadSettingFailsTheParseButTheEnvironmentIsCompleted) {
    Parsed parsed(R"(<Service name="S"><Control><Method name="invoke"><Return controlCode="1,a"/>)"
                  R"(</Method></Control></Service>)");
    EXPECT_EQ(code(0x8A009C86), parsed.result);
    EXPECT_EQ(code(0x8A009C86), parsed.error.code);
    EXPECT_EQ("S", serviceDefinitionTestText(parsed.property.getServiceName()));
    EXPECT_EQ("/k/deploy/App.v3", envOf(parsed.property, "KELO_DEPLOY_DIR"));
}

TEST(ServiceDefinitionTest, PlatformMatchIsExact) {
    ServiceProperty p("key", 1);
    p.init("App", "1", "<Service/>", "NTX86");
    EXPECT_TRUE(p.checkPlatform("NTX86"));
    EXPECT_FALSE(p.checkPlatform("ntx86"));
    EXPECT_FALSE(p.checkPlatform("NTX86 "));
    EXPECT_TRUE(p.isSingleOrDefault());
}

TEST(ServiceDefinitionTest, DeploymentDirectoryOfPlainAndGroupAllocations) {
    ServiceProperty plain("key", 1);
    plain.init("App", "", "<Service/>", "LINUX");
    EXPECT_EQ("0", serviceDefinitionTestText(plain.getVersion()));
    EXPECT_EQ("/k/deploy/App.v0", serviceDefinitionTestText(plain.getDeployDir()));
    EXPECT_EQ("App.v0", serviceDefinitionTestText(plain.getPackageDirName()));

    TextPairVector packages;
    TextPair other{"Other", "7"}, pkg{"Pkg", "2"};
    packages.push_back(&other);
    packages.push_back(&pkg);
    for (const char* consumer : {"c1", "/c1", "/c1/"}) {
        SCOPED_TRACE(consumer);
        ServiceProperty group("key", 1);
        group.initGroup("App", R"(<Service packageName="Pkg"/>)", "LINUX", consumer, &packages);
        EXPECT_EQ("/k/deploy/c1/App.v0", serviceDefinitionTestText(group.getDeployDir()));
        ASSERT_EQ(0, group.parse());
        EXPECT_TRUE(group.getHasPackage());
        EXPECT_EQ("2", serviceDefinitionTestText(group.getVersion()));
        EXPECT_EQ("/k/deploy/c1/Pkg.v2", serviceDefinitionTestText(group.getDeployDir()));
        EXPECT_EQ("/k/deploy/c1/Pkg.v2", envOf(group, "KELO_DEPLOY_DIR"));
        // A later allocation keeps the package and its version.
        group.init("App", "", "<Service/>", "LINUX");
        EXPECT_EQ("/k/deploy/c1/Pkg.v2", serviceDefinitionTestText(group.getDeployDir()));
    }

    ServiceProperty unlisted("key", 1);
    unlisted.initGroup("App", "", "LINUX", "/c1", &packages);
    unlisted.setPackageName("Missing");
    EXPECT_EQ("0", serviceDefinitionTestText(unlisted.getVersion()));
    EXPECT_EQ("/k/deploy/c1/Missing.v0", serviceDefinitionTestText(unlisted.getDeployDir()));
}

}  // namespace
