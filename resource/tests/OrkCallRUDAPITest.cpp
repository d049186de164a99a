// The call layer against the fake orchestration library: what each wrapper
// sends, and what it makes of the answers.
#include "resource/OrkCallRUDAPI.h"
#include "resource/ResourceErrors.h"
#include "resource/tests/ResourceTestSupport.h"
#include "testing/ScopedEnv.h"
#include "resource/XrmResource.h"

#include <cstdlib>

namespace {

using resource_test::FakeRudTest;
using testing_util::FakeRudCall;
using testing_util::ScopedEnv;

class OrkCallRUDAPITest : public FakeRudTest {
protected:
    rud_handle* open() {
        rud_handle* handle = nullptr;
        EXPECT_EQ(0, call_rud_open(handle));
        handles_.emplace_back(handle, &rud_close);
        return handle;
    }

    FakeRudCall last(const std::string& function) {
        std::vector<FakeRudCall> calls = fake_.calls(function);
        EXPECT_FALSE(calls.empty()) << function;
        return calls.empty() ? FakeRudCall() : calls.back();
    }

    std::vector<std::unique_ptr<rud_handle, void (*)(rud_handle*)>> handles_;
};

TEST_F(OrkCallRUDAPITest, ClientNames) {
    EXPECT_STREQ("LUM_SDK_app1", rudClientName("LUM_SDK", "app1").c_str());
    EXPECT_STREQ("LUM_SDK", rudClientName("LUM_SDK", "").c_str());
    EXPECT_STREQ("ORK_/KeepAlive", rudClientName("ORK", "/KeepAlive").c_str());
}

TEST_F(OrkCallRUDAPITest, RegistrationRecord) {
    struct Case {
        const char* consumerId;
        int32_t value;
        bool useValue;
        const char* name;
        const char* options;
        const char* sentValue;
    } cases[] = {
        {"app1", 9, false, "LUM_SDK_app1", "4", "0"},
        {"app2", 0, true, "LUM_SDK_app2", "6", "0"},
        {"app3", 5, true, "LUM_SDK_app3", "6", "5"},
        {"", 0, false, "LUM_SDK", "4", "0"},
    };
    for (const Case& c : cases) {
        rud_allocreply_list allocations = {};
        rud_container_reply containers = {};
        rud_reclaim_reply_list reclaims = {};
        rud_handle* handle = nullptr;
        int outcome = 7;
        EXPECT_EQ(0, call_rud_register("LUM_SDK", c.consumerId, "the description", &allocations, &containers, &reclaims,
                                       handle, false, outcome, c.value, c.useValue));
        EXPECT_EQ(0, outcome);
        ASSERT_NE(nullptr, handle);
        handles_.emplace_back(handle, &rud_close);
        FakeRudCall registration = last("rud_register2");
        EXPECT_EQ(c.name, registration.get("name"));
        EXPECT_EQ("the description", registration.get("description"));
        EXPECT_EQ("yes", registration.get("callbacks"));
        EXPECT_EQ(c.options, registration.get("options")) << c.consumerId;
        EXPECT_EQ(c.sentValue, registration.get("value")) << c.consumerId;
        EXPECT_EQ(last("rud_open").get("handle"), registration.get("handle"));
    }
    EXPECT_TRUE(fake_.calls("rud_logon").empty());
}

TEST_F(OrkCallRUDAPITest, RegistrationOutcomes) {
    struct Case {
        const char* script;
        int outcome;
        int32_t error;
        bool handle;
    } cases[] = {
        {"answer rud_open -1 2", -1, 2, false},
        {"answer rud_logon -1 12", -2, 12, true},
        {"answer rud_register2 -1 24", -3, 24, true},
    };
    for (const Case& c : cases) {
        fake_.script(c.script);
        rud_handle* handle = nullptr;
        int outcome = 0;
        EXPECT_EQ(-1, call_rud_register("ORK", "app", "d", nullptr, nullptr, nullptr, handle, true, outcome, 0, false));
        EXPECT_EQ(c.error, *__rud_errno_location()) << c.script;
        EXPECT_EQ(c.outcome, outcome) << c.script;
        EXPECT_EQ(c.handle, handle != nullptr) << c.script;
        if (handle) rud_close(handle);
    }
}

TEST_F(OrkCallRUDAPITest, LogonPassesTheCredentialAndKeepsTheOneIssued) {
    ScopedEnv credential("ANK_SERVICE_CREDENTIAL", "c0");
    rud_handle* handle = open();
    fake_.script("answer rud_logon 0 0 text=c1");
    EXPECT_EQ(0, call_rud_logon(handle));
    FakeRudCall logon = last("rud_logon");
    EXPECT_EQ("(null)", logon.get("user"));
    EXPECT_EQ("none", logon.get("password"));
    EXPECT_EQ("passed", logon.get("credential"));
    EXPECT_STREQ("c1", std::getenv("ANK_SERVICE_CREDENTIAL"));

    // A refused logon leaves the environment alone.
    fake_.script("answer rud_logon -1 12 text=c2");
    EXPECT_EQ(-1, call_rud_logon(handle));
    EXPECT_EQ(12, *__rud_errno_location());
    EXPECT_STREQ("c1", std::getenv("ANK_SERVICE_CREDENTIAL"));

    // Without the variable an empty credential is passed, and the one issued set.
    ScopedEnv unset("ANK_SERVICE_CREDENTIAL", nullptr);
    fake_.script("answer rud_logon 0 0 text=c3");
    EXPECT_EQ(0, call_rud_logon(handle));
    EXPECT_EQ("passed", last("rud_logon").get("credential"));
    EXPECT_STREQ("c3", std::getenv("ANK_SERVICE_CREDENTIAL"));
}

// One row per start: what the environment becomes on its way to the library.
TEST_F(OrkCallRUDAPITest, ContainerEnvironment) {
    struct Case {
        std::vector<ACE_CString> given;
        std::vector<std::string> sent;
    } cases[] = {
        {{"Path=/opt/bin"}, {"Path=/opt/bin;${ANK_LIBDIR}"}},
        {{"PATHEXT=.EXE"}, {"PATHEXT=.EXE", "PATH=${ANK_LIBDIR}"}},
        {{}, {"PATH=${ANK_LIBDIR}"}},
        {{"A=1", "path=/x", "PATH=/y"}, {"A=1", "path=/x;${ANK_LIBDIR}", "PATH=/y;${ANK_LIBDIR}"}},
        {{"PATH", "B=PATH=/z"}, {"PATH", "B=PATH=/z", "PATH=${ANK_LIBDIR}"}},
    };
    rud_handle* handle = open();
    for (const Case& c : cases) {
        Ref<IXrmRes> resource = new XrmResource("h1", 1.0f, "LINUX", "a1", "app1");
        EXPECT_EQ(0, startContainer(handle, "/bin/run -x", c.given, "kelo", "/tmp/w", resource));
        FakeRudCall start = last("rud_startcontainer");
        EXPECT_EQ(c.sent, start.all("env")) << (c.given.empty() ? "(empty)" : c.given[0].c_str());
        EXPECT_EQ(std::to_string(c.sent.size()), start.get("nenv"));
    }
}

TEST_F(OrkCallRUDAPITest, ContainerRecordAndSpecification) {
    rud_handle* handle = open();
    Ref<IXrmRes> resource = new XrmResource("h1", 1.0f, "LINUX", "a1", "app1");
    EXPECT_EQ(0, startContainer(handle, "/bin/run -x", {}, "kelo", "/tmp/w", resource));
    FakeRudCall start = last("rud_startcontainer");
    EXPECT_EQ("a1", start.get("allocId"));
    EXPECT_EQ("h1", start.get("host"));
    EXPECT_EQ("container_name", start.get("containerName"));
    EXPECT_EQ("0", start.get("reserved"));
    EXPECT_EQ("/bin/run -x", start.get("command"));
    EXPECT_EQ("kelo", start.get("user"));
    EXPECT_EQ("0", start.get("word"));
    EXPECT_EQ("/tmp/w", start.get("workDir"));
    std::string limits;
    for (int i = 0; i < 32; ++i) {
        const char* value = i == 24 || i == 26 ? "6400" : i == 25 || i == 27 ? "0" : "-1";
        limits += (i ? "," : "") + std::string(value);
    }
    EXPECT_EQ(limits, start.get("limits"));
    // The words the wrapper lent are cleared before the library frees the rest.
    FakeRudCall freed = last("rud_free_containerSpec");
    EXPECT_EQ("(null)", freed.get("command"));
    EXPECT_EQ("(null)", freed.get("user"));
    EXPECT_EQ("(null)", freed.get("workDir"));
    EXPECT_EQ("0", freed.get("nenv"));
    EXPECT_EQ("(null)", freed.get("env"));
}

TEST_F(OrkCallRUDAPITest, ContainerIdOfAStart) {
    struct Case {
        const char* script;
        int result;
        int32_t error;
        const char* containerId;
    } cases[] = {
        {"answer rud_startcontainer 0 0 text=c-42", 0, 0, "c-42"},
        {"answer rud_startcontainer 0 0", 0, 0, "old"},       // no id came back
        {"answer rud_startcontainer -1 20 text=c-43", -1, 20, "old"},  // refused
    };
    rud_handle* handle = open();
    for (const Case& c : cases) {
        fake_.script(c.script);
        Ref<IXrmRes> resource = new XrmResource("h1", 1.0f, "LINUX", "a1", "app1");
        resource->setContainerId("old");
        EXPECT_EQ(c.result, startContainer(handle, "cmd", {}, "", "", resource)) << c.script;
        // Read after the wrapper freed its records: they leave it alone.
        EXPECT_EQ(c.error, *__rud_errno_location()) << c.script;
        EXPECT_STREQ(c.containerId, resource->getContainerId().c_str()) << c.script;
    }
    fake_.script("answer rud_create_containerSpec -1 2");
    Ref<IXrmRes> resource = new XrmResource("h1", 1.0f, "LINUX", "a1", "app1");
    try {
        startContainer(handle, "cmd", {}, "", "", resource);
        ADD_FAILURE() << "no error raised";
    } catch (VorException* e) {
        std::unique_ptr<IVorErrorInfo> error(e->getErrorInfo());
        EXPECT_EQ(resmngr::RES_NO_API_MEMORY, e->getCode());
        EXPECT_EQ(1u, error->getArguments().size());
        delete e;
    }
}

TEST_F(OrkCallRUDAPITest, AllocationRequest) {
    struct Case {
        const char* requirement;
        const char* sent;
    } cases[] = {{"any", ""}, {"ANY", "ANY"}, {"select[mem>1]", "select[mem>1]"}};
    rud_handle* handle = open();
    for (const Case& c : cases) {
        ACE_CString allocId("before");
        EXPECT_EQ(0, call_rud_alloc(handle, allocId, "LUM_SDK", "app1", 1, 3, c.requirement, "group1", 2));
        FakeRudCall alloc = last("rud_alloc");
        EXPECT_EQ(c.sent, alloc.get("requirement")) << c.requirement;
        EXPECT_EQ("LUM_SDK_app1", alloc.get("client"));
        EXPECT_EQ("app1", alloc.get("consumer"));
        EXPECT_EQ("group1", alloc.get("resourceGroup"));
        EXPECT_EQ("1", alloc.get("minimum"));
        EXPECT_EQ("3", alloc.get("maximum"));
        EXPECT_EQ("0", alloc.get("reserved1"));
        EXPECT_EQ("2", alloc.get("option"));
        EXPECT_EQ("0", alloc.get("reserved2"));
        EXPECT_STRNE("before", allocId.c_str());
    }
    struct Answer {
        const char* script;
        int result;
        const char* allocId;
    } answers[] = {
        {"answer rud_alloc 0 0 text=a9", 0, "a9"},
        {"answer rud_alloc 0 0", 0, "before"},
        {"answer rud_alloc -1 39 text=a10", -1, "before"},
    };
    for (const Answer& a : answers) {
        fake_.script(a.script);
        ACE_CString allocId("before");
        EXPECT_EQ(a.result, call_rud_alloc(handle, allocId, "LUM_SDK", "app1", 1, 3, "any", "", 0)) << a.script;
        EXPECT_STREQ(a.allocId, allocId.c_str()) << a.script;
    }
}

TEST_F(OrkCallRUDAPITest, ReleaseReallocFreeAndSignalRecords) {
    rud_handle* handle = open();
    EXPECT_EQ(0, call_rud_release(handle, "a1", RUDConsumer::HostMap(), 1));
    FakeRudCall none = last("rud_release");
    EXPECT_EQ("0", none.get("nhosts"));
    EXPECT_TRUE(none.all("host").empty());
    EXPECT_EQ("1", none.get("mode"));

    RUDConsumer::HostMap hosts;
    hosts["h2"] = 1;
    hosts["H1"] = 3;
    hosts["h1"] = 2;
    EXPECT_EQ(0, call_rud_release(handle, "a1", hosts, 2));
    FakeRudCall release = last("rud_release");
    EXPECT_EQ("a1", release.get("allocId"));
    EXPECT_EQ("3", release.get("nhosts"));
    EXPECT_EQ((std::vector<std::string>{"H1:3", "h1:2", "h2:1"}), release.all("host"));
    EXPECT_EQ("2", release.get("mode"));

    EXPECT_EQ(0, call_rud_realloc(handle, "a1", 4));
    FakeRudCall realloc = last("rud_realloc");
    EXPECT_EQ("a1", realloc.get("allocId"));
    EXPECT_EQ("4", realloc.get("maximum"));
    EXPECT_EQ("0", realloc.get("reserved1"));
    EXPECT_EQ("0", realloc.get("reserved2"));

    EXPECT_EQ(0, call_rud_allocfree(handle, "a1"));
    EXPECT_EQ("a1", last("rud_allocfree").get("allocId"));

    Ref<IXrmRes> resource = new XrmResource("h1", 1.0f, "LINUX", "a1", "app1");
    EXPECT_EQ(0, call_rud_signalContainer(handle, resource, 7));
    FakeRudCall signal = last("rud_signalcontainer");
    EXPECT_EQ("", signal.get("containerId"));
    EXPECT_EQ("7", signal.get("signal"));
    EXPECT_EQ("0", signal.get("reserved"));
    fake_.script("answer rud_signalcontainer -1 23");
    EXPECT_EQ(-1, call_rud_signalContainer(handle, "c5", 1));
    EXPECT_EQ("c5", last("rud_signalcontainer").get("containerId"));
}

TEST_F(OrkCallRUDAPITest, UnregisterStopsAtTheFirstFailure) {
    struct Case {
        std::vector<std::string> script;
        int result;
        std::vector<std::string> calls;
    } cases[] = {
        {{}, 0, {"rud_unregister", "rud_logoff", "rud_close"}},
        {{"answer rud_unregister -1 19"}, -1, {"rud_unregister"}},
        {{"answer rud_logoff -1 19"}, -1, {"rud_unregister", "rud_logoff"}},
    };
    for (const Case& c : cases) {
        testing_util::FakeRud fake;
        for (const std::string& line : c.script) fake.script(line);
        rud_handle* handle = nullptr;
        ASSERT_EQ(0, call_rud_open(handle));
        Ref<RUDConsumer> consumer = new RUDConsumer(nullptr, handle, nullptr, nullptr, nullptr);
        EXPECT_EQ(c.result, call_rud_unregister(consumer));
        std::vector<std::string> called;
        for (const FakeRudCall& call : fake.calls())
            if (call.function != "rud_open") called.push_back(call.function);
        EXPECT_EQ(c.calls, called);
        if (c.result != 0) rud_close(handle);
    }
}

// A grant's host row as a slot.
class CreateXrmResourceTest : public ::testing::Test {
protected:
    static rud_attribute textAttribute(const char* name, const char* value) {
        rud_attribute attribute = {};
        attribute.name = const_cast<char*>(name);
        attribute.type = RUD_TYPE_STRING;
        attribute.value.s = const_cast<char*>(value);
        return attribute;
    }
    static rud_attribute floatAttribute(const char* name, float value) {
        rud_attribute attribute = {};
        attribute.name = const_cast<char*>(name);
        attribute.type = RUD_TYPE_FLOAT;
        attribute.value.f = value;
        return attribute;
    }
};

TEST_F(CreateXrmResourceTest, HostAttributes) {
    rud_attribute first[] = {textAttribute("type", "T1"), floatAttribute("cpuf", 1.5f), textAttribute("other", "x")};
    // A later attribute wins; a value of the wrong type is passed over.
    rud_attribute second[] = {textAttribute("type", "T1"), floatAttribute("type", 2.0f), textAttribute("type", "T2"),
                              floatAttribute("cpuf", 2.5f), textAttribute("cpuf", "9.5"), textAttribute("Type", "T3")};
    rud_host_slots hosts[] = {{const_cast<char*>("h1"), 2}, {const_cast<char*>("h2"), 1}, {const_cast<char*>("h3"), 1}};
    rud_host_attributes attributes[] = {{3, first}, {6, second}, {0, nullptr}};
    rud_allocreply reply = {const_cast<char*>("a1"), const_cast<char*>("app1"), 3, hosts, attributes};
    struct Case {
        int32_t host;
        const char* name;
        const char* osType;
        float cpuFactor;
    } cases[] = {{0, "h1", "T1", 1.5f}, {1, "h2", "T2", 2.5f}, {2, "h3", "", 0.0f}};
    for (const Case& c : cases) {
        Ref<IXrmRes> resource;
        createXrmResource(resource, c.host, &reply);
        ASSERT_TRUE(resource) << c.name;
        EXPECT_STREQ(c.name, resource->getName().c_str());
        EXPECT_STREQ(c.osType, resource->getOsType().c_str()) << c.name;
        EXPECT_EQ(c.cpuFactor, resource->getCpuFactor()) << c.name;
        EXPECT_STREQ("a1", resource->getAllocationId().c_str());
        EXPECT_STREQ("app1", resource->getConsumerId().c_str());
        EXPECT_STREQ("", resource->getContainerId().c_str());
    }
    Ref<IXrmRes> resource = new XrmResource("x", 0, "", "", "");
    EXPECT_FALSE(createXrmResource(resource, 0, nullptr));
    reply.attributes = nullptr;
    createXrmResource(resource, 0, &reply);
    ASSERT_TRUE(resource);
    EXPECT_STREQ("", resource->getOsType().c_str());
    EXPECT_FALSE(createXrmResource(resource, 3, &reply));
}

}  // namespace
