/*
 * Stands in for the director's handles and administration service with recorders, and sets up a
 * real manager around them for a test. The manager asks makeOrk for a handle per application; the
 * test finds the same handle by name, sets failures on it and reads back its events. Recorders
 * guard their lists with a mutex and hand out copies, so a test can look while other threads add.
 * The fixture starts configuration, security, administration and manager in that order, and the
 * messaging layer ends last. The remaining helpers write input files and compare record bytes,
 * messages and errors.
 */
#include "servers/lum/tests/DirectorDoubles.h"

#include "testing/ByteText.h"
#include "testing/ChildProcess.h"
#include "testing/FreePort.h"
#include "testing/GuardUsers.h"
#include "messaging/core/IODriver.h"
#include "servers/lum/orks/LumApplicationPersistInfo.h"
#include "common/xml/VorXmlUtil.h"
#include "platform/guard/GuardChecks.h"
#include "platform/guard/guard.h"
#include "base/KeloI18n.h"
#include "base/TextUtil.h"
#include "base/VorUtil.h"
#include "servers/lum/admin/LumAdminExec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lum_test {

RecordingOrk::RecordingOrk(const ACE_CString& orkId, const ACE_CString& consumerId, bool consumerRegistered)
    : orkId_(orkId), consumerId_(consumerId), consumerRegistered_(consumerRegistered) {}

// Records the whole text but looks up the failure by the part before the first colon:
// "realloc:1:0:30" is looked up as "realloc". Text without a colon is its own name, since substr
// then takes it whole. The event is recorded even when it is set to fail. A set failure also
// becomes the last error, as callers expect both.
int32_t RecordingOrk::event(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(text);
    const std::string name = text.substr(0, text.find(':'));
    auto failure = failures_.find(name);
    if (failure == failures_.end()) return 0;
    vor::setLastError(new VorErrorInfo(failure->second, "RecordingOrk", "", "", {}));
    return failure->second;
}

int32_t RecordingOrk::disableApp(const ACE_CString&, const ACE_CString&, bool& forwarded) {
    forwarded = false;
    return event("disableApp");
}

int32_t RecordingOrk::shutdownApp(const ACE_CString&, const ACE_CString&, bool& forwarded) {
    forwarded = false;
    return event("shutdownApp");
}

int32_t RecordingOrk::realloc(bool keepResource, bool keepRunning, int32_t shutdownTimeout) {
    return event("realloc:" + std::to_string(keepResource) + ":" + std::to_string(keepRunning) + ":" +
                 std::to_string(shutdownTimeout));
}

int32_t RecordingOrk::request(Ref<ISdkConnectionContext> context) {
    {
        // The inner block frees lock_ before event takes it again. std::mutex is not recursive, so
        // holding it across that call would deadlock.
        std::lock_guard<std::mutex> guard(lock_);
        contexts_.push_back(context);
    }
    // Both forms have the name "request" before the colon, so one failWith("request", ...) covers
    // a null context too. The null is kept in contexts_ as well, which keeps the two lists in
    // step.
    return event(context ? "request" : "request:null");
}

int32_t RecordingOrk::allocate(Ref<IXrmRes>& resource) {
    return event("allocate:" + std::string(resource ? resource->getName().c_str() : "null"));
}

int32_t RecordingOrk::run(IOrkRegisterServer* server, const ACE_CString& url, int32_t, const VorStringVector&) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Kept before the event is answered, so lastServer gives this server even when "run" is
        // set to fail.
        server_ = Ref<IOrkRegisterServer>(server);
    }
    return event("run:" + std::string(url.c_str()));
}

void RecordingOrk::forgetServer() {
    std::lock_guard<std::mutex> guard(lock_);
    server_ = Ref<IOrkRegisterServer>();
}

Ref<IOrkRegisterServer> RecordingOrk::lastServer() {
    std::lock_guard<std::mutex> guard(lock_);
    return server_;
}

int32_t RecordingOrk::getOrkPid(int32_t& pid) {
    pid = 0;
    return 0;
}

int32_t RecordingOrk::getOrkId(ACE_CString& orkId) {
    orkId = orkId_;
    return 0;
}

std::vector<std::string> RecordingOrk::events() {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

std::vector<Ref<ISdkConnectionContext>> RecordingOrk::contexts() {
    std::lock_guard<std::mutex> guard(lock_);
    return contexts_;
}

// The name is the part before the first colon, "realloc" and not "realloc:1:0:30". It stays set
// for later events, and a second call for the same name replaces the code.
void RecordingOrk::failWith(const std::string& eventName, int32_t code) {
    std::lock_guard<std::mutex> guard(lock_);
    failures_[eventName] = code;
}

int32_t RecordingAdmin::orkTimedOut(const ACE_CString& orkId) {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back("orkTimedOut:" + std::string(orkId.c_str()));
    return 0;
}

int32_t RecordingAdmin::handleAppInfoResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                                          const void*, const IVorErrorInfo*) {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back("answer:" + std::string(clientId.c_str()) + ":" + orkId.c_str() + ":" + std::to_string(count));
    return 7;
}

std::vector<std::string> RecordingAdmin::calls() {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

// Gives an empty Ref when no handle was made for that application.
Ref<RecordingOrk> TestOrkManager::handleOf(const std::string& appName) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = made_.find(appName);
    return found == made_.end() ? Ref<RecordingOrk>() : found->second;
}

void TestOrkManager::forgetServers() {
    std::lock_guard<std::mutex> guard(lock_);
    // The handles stay in made_ with their events; only their servers go. The manager's lock is
    // taken before each handle's, an order that new code must keep.
    for (auto& [name, ork] : made_) ork->forgetServer();
}

Ref<IOrk> TestOrkManager::makeOrk(Ref<IApplication> application) {
    ACE_CString name;
    application->getName(name);
    Ref<RecordingOrk> ork(new RecordingOrk(("ork-" + std::string(name.c_str())).c_str(), application->consumerId(),
                                           true));
    std::lock_guard<std::mutex> guard(lock_);
    // A handle made again for the same name replaces the entry, so handleOf gives the latest one.
    // The map and the caller share one object, which is how the test sees what the manager did.
    made_[name.c_str()] = ork;
    return Ref<IOrk>(ork.get());
}

void RegistryFixture::SetUpTestSuite() {
    KeloI18n::instance()->init(0, nullptr);
    VorXmlUtil::initialize();
}

void RegistryFixture::SetUp() {
    const std::string profiles = folder.file("profiles");
    // The profiles must be on disk before config.init reads the folder.
    writeProfiles(profiles);
    mkdir(folder.file("conf").c_str(), 0700);
    // The security server needs the stack's users file, and the plug-in
    // loaded anew reads this test's folder.
    ASSERT_TRUE(testing_util::layOutGuardUsers(KELOGUARD, folder.path()));
    sec_finalize();
    ASSERT_EQ(0, tranzo::init(0, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, config.init(profiles.c_str(), ""));
    // These values are set after the configuration is read and before the security, administration
    // and manager objects receive it. A free port lets tests run side by side with other
    // listeners.
    config.set("LUM_SDK_PORT", testing_util::freeLoopbackPort());
    config.set("LUM_ADMIN_PORT", 0);
    config.set("LUM_ADMIN_THREAD_POOL_SIZE", 0);
    ASSERT_EQ(0, security.init());
    ASSERT_EQ(0, admin.init(&config, &security, manager.get()));
    ASSERT_EQ(0, manager->setManagers(&config, &admin, &security));
}

// GoogleTest also runs this after a failed ASSERT in SetUp, so a step added here can meet parts
// that were not set up.
void RegistryFixture::TearDown() {
    // As the director's clean-up: the process-wide executor's time-out pass
    // would otherwise run on into the process's end, past the executor.
    LumAdminExec::instance()->stopExpiry();
    security.shutDown();
    // The kept servers and the listeners go before tranzo::fini, because the messaging layer they
    // use ends there.
    manager->forgetServers();
    manager->closeListeners();
    tranzo::fini();
}

Ref<IApplication> RegistryFixture::application(const std::string& name) {
    Ref<IApplication> found;
    config.getApplication(name.c_str(), found);
    return found;
}

int RegistryFixture::orkPort() {
    const std::string url = manager->getOrkUrl().c_str();
    return std::stoi(url.substr(url.rfind(':') + 1));
}

std::vector<std::string> RegistryFixture::records() {
    VorPersistableMap::Copy copy;
    manager->copyRecords(copy);
    std::vector<std::string> out;
    for (const auto& [key, record] : copy) {
        // The records in this map must be of this type, as the cast's result is used directly.
        const auto* info = dynamic_cast<const LumApplicationPersistInfo*>(record);
        out.push_back(key + "=" + info->getOrkUrl().c_str() + "," + info->getOrkId().c_str() + "," +
                      std::to_string(info->getOrkVersion()));
        // The copied records belong to this function. Each is deleted after its text is built,
        // since info points to the same object.
        delete record;
    }
    return out;
}

void expectImage(const std::string& pattern, const std::string& bytes) {
    std::string compact;
    for (char c : pattern)
        if (c != ' ') compact += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_EQ(compact.size() / 2, bytes.size()) << testing_util::hexOf(bytes);
    const std::string hex = testing_util::hexOf(bytes);
    for (size_t i = 0; i < compact.size(); i += 2)
        if (compact.compare(i, 2, "??") != 0) {
            EXPECT_EQ(compact.substr(i, 2), hex.substr(i, 2)) << "octet " << i / 2;
        }
}

std::string recordFilePattern(const std::string& key, const std::string& url, const std::string& orkId,
                              uint32_t version) {
    std::string pattern = "01";
    size_t offset = 1;
    auto number = [&](uint32_t value) {
        for (; offset % 4; ++offset) pattern += "??";
        // Least significant octet first: 258 gives 02 01 00 00.
        for (int i = 0; i < 4; ++i) pattern += testing_util::hexOf(std::string(1, char((value >> (8 * i)) & 0xff)));
        offset += 4;
    };
    auto text = [&](const std::string& value) {
        // The length includes the closing zero octet, so an empty text has length 1.
        number(static_cast<uint32_t>(value.size() + 1));
        // Adding the character '\0' really appends an octet; adding the literal "\0" would append
        // nothing.
        pattern += testing_util::hexOf(value + '\0');
        offset += value.size() + 1;
    };
    text(key);
    text("");
    text(url);
    text(orkId);
    number(version);
    return pattern;
}

void writeProfile(const std::string& folder, const std::string& status, const std::string& name,
                  const std::string& consumerId, bool preStart, const std::string& orkXml) {
    // An existing folder is fine here, so several profiles can go into one folder. The strings
    // enter the XML unescaped, and name serves both as file name and as applicationName.
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/" + status).c_str(), 0700);
    testing_util::writeFile(folder + "/" + status + "/" + name + ".xml",
                            "<Profile version=\"4.0\"><Consumer applicationName=\"" + name + "\" consumerId=\"" +
                                consumerId + "\"" + (preStart ? " preStartApplication=\"true\"" : "") +
                                " policy=\"R_Proportion\"/><KELO version=\"4.0\">" + orkXml + "</KELO>"
                                "<SessionTypes><Type name=\"T\"/></SessionTypes>"
                                "<Service name=\"S\" default=\"true\"><osTypes><osType name=\"Linux64\" startCmd=\"/bin/true\"/>"
                                "</osTypes></Service></Profile>");
}

bool addUser(const std::string& keloHome, const std::string& user, const std::string& password,
             const std::vector<std::string>& roles) {
    std::vector<std::string> argv = {KELOGUARD, "add-user", user};
    argv.insert(argv.end(), roles.begin(), roles.end());
    testing_util::ChildProcess tool(argv, {{"KELO_HOME", keloHome}});
    // The password goes through standard input, which keeps it out of the argument list. Closing
    // the input afterwards tells the tool that nothing more follows.
    tool.writeInput(password + "\n");
    tool.closeInput();
    return tool.wait(30000) == 0;
}

VorData credentialOf(const std::string& user, const std::string& password) {
    std::string token;
    EXPECT_EQ(0, guard::makeToken(user, password, token));
    // The size is passed along, so the token's length does not depend on a zero octet in it.
    return VorData(token.data(), static_cast<uint32_t>(token.size()));
}

std::string hostName() { return vor::getHostName().c_str(); }

std::string text(int32_t id, const std::vector<std::string>& texts) {
    vor::ArgList arguments;
    for (const std::string& t : texts) arguments.push_back(t.c_str());
    return vor::formatMessageArgs(id, arguments).c_str();
}

// The exception is thrown as a pointer, so the handler owns it and its error information and frees
// both through unique_ptr. An exception of another type passes through to the caller.
void expectRaised(int32_t code, const vor::ArgList& arguments, const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "nothing raised";
    } catch (VorException* e) {
        std::unique_ptr<VorException> exception(e);
        std::unique_ptr<IVorErrorInfo> error(e->getErrorInfo());
        EXPECT_EQ(code, e->getCode());
        // Stops here on missing information, before the next line would use the null pointer.
        ASSERT_TRUE(error);
        EXPECT_EQ(arguments, error->getArguments());
    }
}

// Taking the error removes it, so a second call gives 0 unless another error was set in between.
int32_t takeLastErrorCode() {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    return error ? error->getCode() : 0;
}

}  // namespace lum_test
