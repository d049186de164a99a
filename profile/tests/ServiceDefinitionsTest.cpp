#include "profile/tests/ProfileDocuments.h"

#include <gtest/gtest.h>

namespace {

const char* APP = "<Consumer applicationName=\"App\"/>";

// A profile whose one service S has the given content.
std::string serviceWith(const std::string& content, const std::string& attributes = "") {
    return profileXml(std::string(APP) + "<Service name=\"S\"" + attributes + ">" + content + "</Service>");
}

// A Control section with one Method holding the given children.
std::string method(const std::string& name, const std::string& children) {
    return serviceWith("<Control><Method name=\"" + name + "\">" + children + "</Method></Control>");
}

struct ControlCase {
    std::string method;
    std::string children;
    int32_t code;
};

TEST_F(ProfileTest, TheRuleTableOfTheControlSection) {
    const ControlCase cases[] = {
        // Timeout
        {"register", "<Timeout actionOnSI=\"blockHost\"/>", 0},
        {"register", "<Timeout actionOnSI=\"blockHost\" actionOnWorkload=\"fail\"/>", code(0x88007d44)},
        {"register", "<Timeout duration=\"0\" actionOnSI=\"blockHost\"/>", code(0x88007d48)},
        {"register", "<Timeout duration=\"00\" actionOnSI=\"blockHost\"/>", 0},
        {"register", "<Timeout/>", code(0x88007d52)},
        {"createService", "<Timeout actionOnSI=\"restart\"/>", 0},
        {"sessionEnter", "<Timeout actionOnSI=\"restart\" actionOnWorkload=\"retry\"/>", 0},
        {"sessionEnter", "<Timeout actionOnSI=\"restart\" actionOnWorkload=\"later\"/>", code(0x88007d52)},
        {"invoke", "<Timeout actionOnWorkload=\"retry\"/>", code(0x88007d52)},
        {"sessionLeave", "<Timeout actionOnSI=\"keepAlive\" actionOnWorkload=\"succeed\"/>", code(0x88007d44)},
        {"destroyService", "<Timeout/>", 0},
        {"destroyService", "<Timeout actionOnSI=\"keepAlive\"/>", code(0x88007d45)},
        // Exit
        {"register", "<Exit actionOnSI=\"restartService\"/>", 0},
        {"createService", "<Exit actionOnSI=\"restartService\" actionOnWorkload=\"fail\"/>", code(0x88007d47)},
        {"invoke", "<Exit actionOnSI=\"restartService\" actionOnWorkload=\"fail\"/>", 0},
        {"sessionLeave", "<Exit/>", code(0x88007d52)},
        {"destroyService", "<Exit/>", code(0x88007d46)},
        // Return
        {"register", "<Return/>", code(0x88007d3f)},
        {"createService", "<Return actionOnSI=\"keepAlive\" actionOnWorkload=\"later\"/>", 0},
        {"createService", "<Return actionOnSI=\"keepAlive\" actionOnWorkload=\"retry\"/>", code(0x88007d40)},
        {"invoke", "<Return controlCode=\"3\" actionOnSI=\"keepAlive\" actionOnWorkload=\"fail\"/>", 0},
        {"destroyService", "<Return actionOnSI=\"keepAlive\"/>", code(0x88007d3f)},
        // Exception
        {"register", "<Exception/>", code(0x88007d41)},
        {"createService", "<Exception actionOnSI=\"keepAlive\"/>", code(0x88007d43)},
        {"createService", "<Exception actionOnSI=\"blockHost\" actionOnWorkload=\"fail\"/>", code(0x88007d42)},
        {"sessionLeave", "<Exception actionOnSI=\"keepAlive\"/>", 0},
        {"sessionEnter", "<Exception actionOnSI=\"keepAlive\" actionOnWorkload=\"fail\"/>", 0},
        {"destroyService", "<Exception/>", code(0x88007d41)},
        // Names in any case; methods outside the table and sessionUpdate are not checked.
        {"Invoke", "<Timeout actionOnSI=\"restart\"/>", code(0x88007d52)},
        {"INVOKE", "<Timeout actionOnSI=\"RESTART\" actionOnWorkload=\"Retry\"/>", 0},
        {"foo", "<Return/><Exit/><Exception/><Timeout duration=\"0\"/>", 0},
        {"sessionUpdate", "<Exit/><Return/>", 0},
        // At most one Timeout and one Exit; one Return per code; one Exception per type and code.
        {"destroyService", "<Timeout/><Timeout/>", code(0x88007d4a)},
        {"register", "<Exit actionOnSI=\"keepAlive\"/><Exit/>", code(0x88007d4b)},
        {"createService", "<Return actionOnSI=\"keepAlive\"/><Return controlCode=\"0\" actionOnSI=\"keepAlive\"/>",
         code(0x88007d4c)},
        {"createService",
         "<Return controlCode=\"7\" actionOnSI=\"keepAlive\"/><Return controlCode=\"07\" actionOnSI=\"keepAlive\"/>",
         code(0x88007d4c)},
        {"sessionLeave",
         "<Exception type=\"A\" controlCode=\"1\" actionOnSI=\"keepAlive\"/>"
         "<Exception type=\"a\" controlCode=\"1\" actionOnSI=\"keepAlive\"/>",
         0},
        {"sessionLeave",
         "<Exception type=\"A\" actionOnSI=\"keepAlive\"/><Exception type=\"A\" controlCode=\"0\" "
         "actionOnSI=\"keepAlive\"/>",
         code(0x88007d4d)},
    };
    for (const ControlCase& c : cases) {
        Ref<ApplicationProfile> fresh(new ApplicationProfile());
        Loaded loaded = loadInto(*fresh, method(c.method, c.children));
        EXPECT_EQ(c.code, loaded.result) << c.method << " " << c.children;
    }
}

TEST_F(ProfileTest, TheRuleErrorsCarryTheirArguments) {
    struct Case {
        std::string method;
        std::string children;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"sessionEnter", "<Timeout actionOnSI=\"restart\" actionOnWorkload=\"later\"/>",
         {"sessionEnter", "S", "App", "actionOnWorkload", "NULL", "Timeout"}},
        {"invoke", "<Return controlCode=\"\" actionOnSI=\"keepAlive\"/>",
         {"invoke", "S", "App", "actionOnWorkload", "NULL", "Return, controlCode <>"}},
        {"invoke", "<Exception type=\"E\" controlCode=\"4\"/>",
         {"invoke", "S", "App", "actionOnSI", "E", "Exception, controlCode<4>"}},
        {"createService", "<Exception type=\"E\" controlCode=\"4\"/>",
         {"createService", "S", "App", "actionOnSI", "E", "Exception,controlCode <4>"}},
        {"createService", "<Exit actionOnSI=\"x\"/>", {"createService", "S", "App", "actionOnSI", "NULL", "Exit"}},
        {"Register", "<Return/>", {"Register", "S", "App"}},
        {"destroyService", "<Exit/>", {"S", "App"}},
        {"createService",
         "<Return controlCode=\"7\" actionOnSI=\"keepAlive\"/><Return controlCode=\"07\" actionOnSI=\"keepAlive\"/>",
         {"07", "createService", "S", "App"}},
        {"sessionLeave",
         "<Exception type=\"A\" actionOnSI=\"keepAlive\"/><Exception type=\"A\" controlCode=\"0\" "
         "actionOnSI=\"keepAlive\"/>",
         {"A", "0", "sessionLeave", "S", "App"}},
        {"invoke", "<Timeout actionOnSI=\"restart\" actionOnWorkload=\"retry\"/><Timeout/>", {"invoke", "S", "App"}},
    };
    for (const Case& c : cases) {
        Ref<ApplicationProfile> fresh(new ApplicationProfile());
        EXPECT_EQ(c.arguments, loadInto(*fresh, method(c.method, c.children)).error.arguments)
            << c.method << " " << c.children;
    }
}

TEST_F(ProfileTest, TheOldAndTheNewControlFormsDoNotMix) {
    struct Case {
        const char* control;
        int32_t code;
    };
    const Case cases[] = {
        {"<Control><Timeout anything=\"1\"/><ControlCode/><Other/></Control>", 0},
        {"<Control><Method name=\"invoke\"/><Timeout/></Control>", code(0x88007d3e)},
        {"<Control><ControlCode/><Method name=\"invoke\"/></Control>", code(0x88007d3e)},
        {"<Control><Method name=\"foo\"/><Other/><Method name=\"bar\"/></Control>", 0},
    };
    for (const Case& c : cases) {
        Ref<ApplicationProfile> fresh(new ApplicationProfile());
        Loaded loaded = loadInto(*fresh, serviceWith(c.control));
        EXPECT_EQ(c.code, loaded.result) << c.control;
        if (c.code) {
            EXPECT_EQ((std::vector<std::string>{"S", "App"}), loaded.error.arguments) << c.control;
        }
    }
}

TEST_F(ProfileTest, AServiceWithoutChildNodesIsNotRecorded) {
    load(profileXml("<Service name=\"Empty\"/><Service name=\"S\"> </Service>"));
    EXPECT_FALSE(profile->hasService("Empty"));
    EXPECT_TRUE(profile->hasService("S"));
    IApplicationProfile::TextList definitions;
    EXPECT_EQ(1u, profile->getServiceDefinitions(definitions));
    EXPECT_EQ(std::vector<ACE_CString>{"<Service name=\"S\"> </Service>"}, definitions);
}

TEST_F(ProfileTest, ServiceDefinitionsAreAppendedInDocumentOrderOnEveryCall) {
    load(profileXml("<Service name=\"b\" default=\"true\" packageName=\"pb\"><osTypes/></Service>"
                    "<Service name=\"a\"><!-- note --><Custom x=\"1\"/></Service>"));
    IApplicationProfile::TextList definitions{"kept"};
    EXPECT_EQ(2u, profile->getServiceDefinitions(definitions));
    EXPECT_EQ(2u, profile->getServiceDefinitions(definitions));
    ASSERT_EQ(5u, definitions.size());
    EXPECT_EQ(ACE_CString("kept"), definitions[0]);
    EXPECT_EQ(ACE_CString("<Service default=\"true\" name=\"b\" packageName=\"pb\"><osTypes/></Service>"),
              definitions[1]);
    EXPECT_EQ(ACE_CString("<Service name=\"a\"><!-- note --><Custom x=\"1\"/></Service>"), definitions[2]);
    EXPECT_EQ(definitions[1], definitions[3]);

    const IApplicationProfile::ServiceMap& services = profile->getServices();
    ASSERT_EQ(2u, services.size());
    EXPECT_EQ(ACE_CString("pb"), services.at("b").packageName);
    EXPECT_EQ(ACE_CString("true"), services.at("b").defaultText);
    EXPECT_TRUE(services.at("b").deploymentRequired);
    EXPECT_FALSE(services.at("a").deploymentRequired);
    EXPECT_EQ(ACE_CString("b"), profile->getSessionServiceName(""));
}

TEST_F(ProfileTest, AStartCommandInTheDeploymentFolderNeedsAPackage) {
    struct Case {
        const char* service;
        int32_t code;
    };
    const Case cases[] = {
        {"<Service name=\"S\"><osTypes><osType startCmd=\"/bin/s\"><env>${KELO_DEPLOY_DIR}</env></osType>"
         "</osTypes></Service>",
         0},
        {"<Service name=\"S\"><osTypes><osType startCmd=\"/bin/s\"/><osType startCmd=\"${KELO_DEPLOY_DIR}/s\"/>"
         "</osTypes></Service>",
         code(0x88007d39)},
        {"<Service name=\"S\" packageName=\"p\"><osTypes><osType startCmd=\"${KELO_DEPLOY_DIR}/s\"/></osTypes>"
         "</Service>",
         0},
    };
    for (const Case& c : cases) {
        Ref<ApplicationProfile> fresh(new ApplicationProfile());
        EXPECT_EQ(c.code, loadInto(*fresh, profileXml(std::string(APP) + c.service)).result) << c.service;
    }
}

TEST_F(ProfileTest, APreExecutionCommandBoundToTheDeploymentFolderIsRefusedNamingTheChosenCommand) {
    struct Case {
        const char* osTypes;
        const char* chosen;
    };
    const Case cases[] = {
        {"<osType startCmd=\"${KELO_DEPLOY_DIR}/s\" preExecCmd=\"first\"/>"
         "<osType startCmd=\"${KELO_DEPLOY_DIR}/t\" preExecCmd=\"second\"/>",
         "first"},
        {"<osType startCmd=\"${KELO_DEPLOY_DIR}/s\" preExecCmd=\"first\"/>"
         "<osType startCmd=\"${KELO_DEPLOY_DIR}/t\" preExecCmd=\"second\"><env>${KELO_DEPLOY_DIR}/lib</env></osType>",
         "second"},
        {"<osType startCmd=\"/bin/s\" preExecCmd=\"env-bound\"><env/><env>x${KELO_DEPLOY_DIR}</env></osType>",
         "env-bound"},
    };
    for (const Case& c : cases) {
        Ref<ApplicationProfile> fresh(new ApplicationProfile());
        Loaded loaded = loadInto(*fresh, profileXml(std::string(APP) + "<Service name=\"S\" packageName=\"p\">"
                                                    "<osTypes>" + c.osTypes + "</osTypes></Service>"));
        EXPECT_EQ(code(0x88007d54), loaded.result) << c.osTypes;
        EXPECT_EQ((std::vector<std::string>{"S", c.chosen, "App"}), loaded.error.arguments) << c.osTypes;
    }
    Ref<ApplicationProfile> unbound(new ApplicationProfile());
    EXPECT_EQ(0, loadInto(*unbound, serviceWith("<osTypes><osType startCmd=\"/bin/s\" preExecCmd=\"p\"/></osTypes>"))
                     .result);
}

}  // namespace
