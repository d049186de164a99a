#include "servers/lum/tests/admin/AdminCommandStack.h"

#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/FreePort.h"
#include "testing/Regex.h"

#include <sstream>

namespace lum_test {

void AdminCommandStack::SetUp() {
    LumStackTest::SetUp();
    ASSERT_TRUE(addUser(home, "admin", passwords["admin"], {"1="}));
    ASSERT_TRUE(addUser(home, "ylead", passwords["ylead"], {"2=/Y"}));
    ASSERT_TRUE(addUser(home, "nobody", passwords["nobody"], {}));
    rud.script("roles admin 1:");
    rud.script("roles ylead 2:/Y");
    rud.script("default rud_locate 1 0 text=" + repository.address());
}

void AdminCommandStack::startDirector(std::map<std::string, std::string> env) {
    adminPort = testing_util::freeLoopbackPort();
    env.emplace("LUM_ADMIN_PORT", std::to_string(adminPort));
    env.emplace("LUM_SDK_PORT", std::to_string(testing_util::freeLoopbackPort()));
    env.emplace("LUM_PERSISTENT_DIR", records);
    env.emplace("LUM_AUDIT_LOG", "on");
    env.emplace("ANK_AUDIT_LOGDIR", audits);
    start({}, env);
    ASSERT_TRUE(waitStarted()) << readFile(errors) << log();
}

std::string AdminCommandStack::post(const std::string& body, const std::string& user, const std::string& version,
                                    bool soap12) {
    AdminEnvelope envelope;
    envelope.body = body;
    envelope.version = version;
    envelope.soap12 = soap12;
    if (passwords.count(user)) {
        const VorData token = credentialOf(user, passwords[user]);
        envelope.token = std::string(token.data(), token.length());
    } else {
        envelope.credential = user;
    }
    return adminPost(envelope);
}

std::string AdminCommandStack::ask(const std::string& body, const std::string& user, const std::string& version,
                                   bool soap12) {
    AdminCall call(adminPort, post(body, user, version, soap12));
    return call.answer();
}

std::string AdminCommandStack::profile(const std::string& name, const std::string& consumer, bool preStart,
                                       bool managed, const std::string& keloExtra) {
    const std::string folder = stack.file("sources");
    const std::string ork = managed ? "<ORK startUpTimeout=\"60\"><osType name=\"Linux64\" startCmd=\"" +
                                          testing_util::TestOrkProcess::program() + "\"/></ORK>"
                                    : "<ORK/>";
    writeProfile(folder, "any", name, consumer, preStart, ork + keloExtra);
    return readFile(folder + "/any/" + name + ".xml");
}

std::string AdminCommandStack::registerBody(const std::string& profileText, bool force) {
    return std::string("<kelo:lumRegisterApp><force>") + (force ? "true" : "false") + "</force><appProfile>" +
           base64(profileText) + "</appProfile></kelo:lumRegisterApp>";
}

void AdminCommandStack::registerApp(const std::string& name, const std::string& consumer, bool preStart,
                                    bool managed) {
    const std::string answer = ask(registerBody(profile(name, consumer, preStart, managed), false));
    ASSERT_NE(std::string::npos, answer.find("<appName>" + name + "</appName>")) << answer << log();
    ASSERT_NE(std::string::npos, answer.find("<state>enabled</state>")) << answer;
    // The audit record follows the answer: waiting for it keeps the counts
    // a test takes after its registrations steady.
    ASSERT_TRUE(eventually([&] {
        return readFile(auditFile).find(" registered application " + name + ".") != std::string::npos;
    })) << readFile(auditFile);
}

std::unique_ptr<testing_util::TestOrkProcess> AdminCommandStack::runSessionManager(const std::string& name,
                                                                                   const std::string& consumer) {
    const size_t n = ++containersStarted;
    rud.script("answer rud_alloc 0 0 text=alloc-" + name);
    registerApp(name, consumer, true, true);
    EXPECT_TRUE(rud.waitForCalls("rud_alloc", n)) << log();
    rud.script("fire LUM_SDK_" + consumer + " addResource alloc-" + name + " " + consumer + " h1:1:type=Linux64");
    EXPECT_TRUE(rud.waitForCalls("rud_startcontainer", n)) << log();
    const std::vector<testing_util::FakeRudCall> starts = rud.calls("rud_startcontainer");
    if (starts.size() < n) return nullptr;
    const std::string command = starts[n - 1].get("command");
    testing_util::RegexMatch parts;
    const testing_util::Regex line("\"" + testing_util::TestOrkProcess::program() + "\" -i (\\S+) -u (\\S+) -a " + name);
    EXPECT_TRUE(testing_util::regexMatch(command, parts, line)) << command;
    if (parts.empty()) return nullptr;
    orkId = parts[1];
    auto ork = std::make_unique<testing_util::TestOrkProcess>(
        std::vector<std::string>{testing_util::TestOrkProcess::program(), "-i", orkId, "-u", parts[2], "-a", name});
    EXPECT_NE("", ork->waitLine("prestartApplication " + orkId)) << log();
    // Running once the director took the manager's answer.
    const std::string running = "changing state from <Creating Application> to <Running>";
    EXPECT_TRUE(eventually([&] {
        const std::string text = log();
        size_t count = 0;
        for (size_t at = text.find(running); at != std::string::npos; at = text.find(running, at + 1)) ++count;
        return count >= n;
    })) << log();
    return ork;
}

bool AdminCommandStack::storedAs(const std::string& status, const std::string& name) const {
    return testing_util::fileExists(home + "/profiles/" + status + "/" + name + ".xml");
}

std::vector<std::string> AdminCommandStack::auditLines() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(auditFile));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool AdminCommandStack::waitAudit(size_t count) const {
    return eventually([&] { return auditLines().size() >= count; });
}

std::string AdminCommandStack::auditText(const std::string& line) {
    static const testing_util::Regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S+ )");
    testing_util::RegexMatch match;
    if (!testing_util::regexSearch(line, match, stamp)) return "<no time stamp> " + line;
    return match.suffix();
}

}  // namespace lum_test
