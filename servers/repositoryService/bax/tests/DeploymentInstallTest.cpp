// Installations through the deployment interface of a real bax: the
// installer leases hosts from the fake orchestration library, starts the
// host-side program in containers (recorded by the fake), and deployment
// clients play that program, reporting each host's state.
#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/tests/DeploymentStack.h"
#include "platform/guard/GuardChecks.h"

#include <sstream>

#include <algorithm>

namespace {

using namespace bax_test;

// The ${...} names here and in CONTAINER_ENV are compared as plain text: the service has to hand
// them on unexpanded.
const std::string PROGRAM_LINE = "${ANK_BINDIR}/baxdeploy download ";
// The order counts, as the test compares these six with the first six entries of the container's
// environment.
const std::vector<std::string> CONTAINER_ENV = {
    "ANK_TOP=${ANK_TOP}",       "KELO_HOME=${ANK_TOP}/kelo",      "ANK_BINDIR=${ANK_BINDIR}",
    "ANK_LIBDIR=${ANK_LIBDIR}", "ANK_SERVERDIR=${ANK_SERVERDIR}", "ANK_LOCAL_CONFDIR=${ANK_LOCAL_CONFDIR}"};

// Builds the lines states() gives for hosts without an error text: allOf({"hosta", "hostb"}, 2) is
// "hosta 2", "hostb 2". A failed host's line carries its reason after the number and does not
// match.
std::vector<std::string> allOf(const std::vector<std::string>& hosts, int32_t state) {
    std::vector<std::string> out;
    for (const std::string& host : hosts) out.push_back(host + " " + std::to_string(state));
    return out;
}

// Kept in host-name order: the first test takes RG1[i] as the host of the i-th container and
// checks the persisted records in this order. hostg is left out on purpose of the grant tests, as
// a host outside the group.
const std::vector<std::string> RG1 = {"hosta", "hostb", "hostc", "hostd", "hoste", "hostf"};

// The states as these tests meet them: 2 waits for a resource, 3 has one but waits for its turn, 4
// has its container started, 5 is reported midway. 7 is INSTALLED, 8 UNINSTALLED, 9 failed with a
// reason and 10 CANCELLED. A run is over once each of its hosts has reached one of the last four.
class DeploymentInstallTest : public DeploymentStackTest {
protected:
    // The hosts of the containers started so far, in order.
    std::vector<std::string> containerHosts() const {
        std::vector<std::string> hosts;
        for (const auto& call : rud.calls("rud_startcontainer")) hosts.push_back(call.get("host"));
        return hosts;
    }
    // Polls, because the service gives a lease back on its own time, after the report or grant
    // that caused it.
    bool released(const std::string& host, int timeoutMs = 20000) const {
        return eventually(
            [&] {
                // One call kept in a local, so that begin and end belong to the same list.
                const std::vector<std::string> hosts = releasedHosts();
                return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
            },
            timeoutMs);
    }
    // Whether the package's installer is gone: uploads of it are taken again
    // (each upload first drops installers whose hosts have all finished).
    bool installerDropped(testing_util::DeploymentClient& client) {
        // The probe has a side effect: when it succeeds, the package has been uploaded anew with
        // the content "v". Tests that still need the first content must use it before this call.
        return eventually([&] { return upload(client, "calc", HOST_TYPE, "calc.tgz", "v") == 0; }, 20000);
    }
};

TEST_F(DeploymentInstallTest, AnInstallationRunsOnFourHostsAtATimeAndEndsWhenEveryHostIsFinal) {
    DeployPtr alice = loggedOn("alice", "/A");
    ASSERT_EQ(0, upload(*alice, "calc", HOST_TYPE, "calc.tgz", "calc"));
    // The call returns before any host is granted; the records already exist in state 2, and a
    // single allocation request covers the whole group.
    ASSERT_EQ(0, alice->installPackage("calc", "RG1", ""));
    EXPECT_EQ(allOf(RG1, 2), states(*alice, "calc", 0)) << "a record per host of the group";
    const auto allocs = rud.calls("rud_alloc");
    ASSERT_EQ(1u, allocs.size());
    EXPECT_EQ("RG1", allocs[0].get("resourceGroup"));

    // All six hosts are granted at once, so what holds hoste and hostf back is the limit of four
    // and not a missing resource.
    grant("/A", RG1);
    ASSERT_TRUE(rud.waitForCalls("rud_startcontainer", 4, 20000));
    EXPECT_EQ((std::vector<std::string>{"hosta 4", "hostb 4", "hostc 4", "hostd 4"}), states(*alice, "calc", 4));
    // The filter 2 also finds the hosts in state 3, those granted but not yet started.
    EXPECT_EQ((std::vector<std::string>{"hoste 3", "hostf 3"}), states(*alice, "calc", 2));
    const auto starts = rud.calls("rud_startcontainer");
    ASSERT_EQ(4u, starts.size()) << "no fifth download while four are active";
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(PROGRAM_LINE + "calc -r " + HOST_TYPE + " -t " + RG1[i], starts[i].get("command"));
        // The orchestration client may add entries of its own after ours.
        const std::vector<std::string> env = starts[i].all("env");
        // Has to be an ASSERT: the next checks read the first six entries and the one at index 6,
        // which would run past the end of a shorter list.
        ASSERT_GT(env.size(), CONTAINER_ENV.size());
        EXPECT_EQ(CONTAINER_ENV, std::vector<std::string>(env.begin(), env.begin() + CONTAINER_ENV.size()));
        // The download logs on to the repository service with the service credential.
        EXPECT_EQ(0u, env[CONTAINER_ENV.size()].rfind("ANK_SERVICE_CREDENTIAL=", 0)) << env[CONTAINER_ENV.size()];
        EXPECT_EQ("${ANK_TOP}/wardo/bax/work", starts[i].get("workDir"));
    }

    // While the run goes on, the package cannot be replaced or installed again.
    EXPECT_EQ(bax::INSTALLER_REGISTERED, upload(*alice, "calc", HOST_TYPE, "calc.tgz", "other"));
    // The refused upload carried "other"; the stored file must still hold the first content.
    EXPECT_EQ("calc", readFile(store + "/.global/calc.type_" + HOST_TYPE + "/calc.tgz"));
    EXPECT_EQ(bax::INSTALLER_REGISTERED, alice->installPackage("calc", "RG1", ""));

    // hosta's program reports: the next tick starts hoste and gives hosta's lease back.
    DeployPtr program = loggedOn("alice", "/A");
    // State 5 is still midway and keeps hosta among the four active hosts. The 7 ends it and frees
    // the place that the fifth container start needs.
    ASSERT_EQ(0, program->setPackageStatus("calc", "hosta", 5));
    ASSERT_EQ(0, program->setPackageStatus("calc", "hosta", 7));
    ASSERT_TRUE(rud.waitForCalls("rud_startcontainer", 5, 10000));
    EXPECT_EQ("hoste", containerHosts()[4]);
    EXPECT_TRUE(released("hosta"));
    EXPECT_TRUE(audited(text(85051, {"alice", "calc", "hosta", "BAXDEPLOY"}))) << auditText();

    // These reports make the remaining five hosts final, hostf included, whether or not its
    // container has been started yet. With no host left to act on, the cancel below finds nothing
    // and the installer can be dropped.
    for (const char* host : {"hostb", "hostc", "hostd", "hoste", "hostf"})
        ASSERT_EQ(0, program->setPackageStatus("calc", host, 7)) << host;
    EXPECT_EQ(allOf(RG1, 7), states(*alice, "calc", 0));
    EXPECT_EQ(bax::NOTHING_CANCELLED, alice->cancelPackage("calc"));
    ASSERT_TRUE(installerDropped(*alice));
    EXPECT_TRUE(rud.waitForCalls("rud_unregister", 1));
    // Searches for "|hosta|", "|hostb|" and so on, bars included, and wants each position behind
    // the one before. As last begins at 0, hosta's entry may not stand at the very start of the
    // file either.
    const std::string persisted = readFile(store + "/.persist");
    size_t last = 0;
    for (const std::string& host : RG1) {
        const size_t at = persisted.find("|" + host + "|");
        ASSERT_NE(std::string::npos, at) << host << " in " << persisted;
        EXPECT_GT(at, last) << host << " in host-name order";
        last = at;
    }

    // Installed hosts stay installed in a new run; a recheck starts them afresh.
    ASSERT_EQ(0, alice->installPackage("calc", "RG1", ""));
    EXPECT_EQ(allOf(RG1, 7), states(*alice, "calc", 0));
    // The fourth argument is the recheck: without it the six hosts keep state 7, with it they go
    // back to 2. This install is not refused as a second run, since the one before it had no host
    // left to work on.
    ASSERT_EQ(0, alice->installPackage("calc", "RG1", "", true));
    EXPECT_EQ(allOf(RG1, 2), states(*alice, "calc", 0));
}

TEST_F(DeploymentInstallTest, RequestsThatFailACheckRegisterNothing) {
    DeployPtr alice = loggedOn("alice", "/A");
    DeployPtr admin = loggedOn("admin", "");
    ASSERT_EQ(0, upload(*alice, "calc", HOST_TYPE, "calc.tgz", "calc"));
    // Each row is one request that must be refused with its own code. The rows run in order, and
    // before, where set, prepares the fake for its own row; the later rows of alice expect
    // HOST_REFUSED, so they count on the consumer check passing again.
    const struct {
        const char* name;
        std::function<void()> before;
        testing_util::DeploymentClient* client;
        const char* package;
        const char* group;
        const char* host;
        int32_t code;
    } cases[] = {
        {"unknown package", nullptr, alice.get(), "nothing", "RG1", "", bax::PACKAGE_UNKNOWN},
        {"group refused for the consumer", [&] { rud.script("answer rud_verifyconsumerpath -1 1"); }, alice.get(),
         "calc", "RG1", "", bax::CONSUMER_GROUP_REFUSED},
        {"unknown group", nullptr, admin.get(), "calc", "RGX", "", bax::GROUP_UNKNOWN},
        {"host outside the cluster", nullptr, alice.get(), "calc", "", "hostz", bax::HOST_REFUSED},
        {"host outside the group", nullptr, alice.get(), "calc", "RG1", "hostg", bax::HOST_REFUSED},
    };
    for (const auto& c : cases) {
        // A std::function made from nullptr tests false, and calling it would throw
        // std::bad_function_call.
        if (c.before) c.before();
        EXPECT_EQ(c.code, c.client->installPackage(c.package, c.group, c.host)) << c.name;
    }
    // The reason is a message of its own, 85045, put in as the last text of 85052. The "-" stands
    // where other records name the host, as this request named none.
    EXPECT_TRUE(audited(text(85052, {"alice", "nothing", "-", text(85045, {"nothing"})}))) << auditText();
    // The consumer registered for the run on RG1 without hostg went again.
    EXPECT_TRUE(rud.waitForCalls("rud_unregister", 1));
    EXPECT_EQ(std::vector<std::string>{}, states(*alice, "calc", 9)) << "no record of a refused host";

    // Nothing stayed registered: the next install runs, and a second one waits.
    ASSERT_EQ(0, alice->installPackage("calc", "RG1", "hostb"));
    // While hostb's run is registered, both an install and an uninstall of the same package are
    // refused, even for the whole group. The grant then shows that the refusals left the first run
    // intact.
    EXPECT_EQ(bax::INSTALLER_REGISTERED, alice->installPackage("calc", "RG1", ""));
    EXPECT_EQ(bax::INSTALLER_REGISTERED, alice->uninstallPackage("calc", "RG1", ""));
    grant("/A", {"hostb"});
    ASSERT_TRUE(rud.waitForCalls("rud_startcontainer", 1, 20000));
    EXPECT_EQ((std::vector<std::string>{"hostb 4"}), states(*alice, "calc", 4)) << "the first run goes on";
}

TEST_F(DeploymentInstallTest, ARunWithoutSlotsEndsItsHostsRecordsWithTheReason) {
    DeployPtr alice = loggedOn("alice", "/A");
    ASSERT_EQ(0, upload(*alice, "calc", HOST_TYPE, "calc.tgz", "calc"));
    // Scripts a failing answer for the allocation. The error number 1 comes back at the end of the
    // record's reason, as "fake rud error 1".
    rud.script("answer rud_alloc -1 1");
    EXPECT_LT(alice->installPackage("calc", "RG1", "hostb"), 0);
    EXPECT_TRUE(rud.waitForCalls("rud_unregister", 1)) << "the run's consumer went again";
    EXPECT_EQ(std::vector<std::string>{}, states(*alice, "calc", 2)) << "nothing stays ALLOCATING";
    // One host was asked for, hence "1 to 1 slots"; the requirement is empty, so a blank stands
    // before the comma.
    EXPECT_EQ((std::vector<std::string>{"hostb 9 The allocation of 1 to 1 slots for consumer /A (requirement , "
                                        "resource group RG1) failed: fake rud error 1"}),
              states(*alice, "calc", 9));
    // The next run starts afresh on the host.
    ASSERT_EQ(0, alice->installPackage("calc", "RG1", "hostb"));
    // A failed record does not hold the host back: where an INSTALLED host would stay at 7 without
    // a recheck, hostb goes through to state 4.
    grant("/A", {"hostb"});
    ASSERT_TRUE(rud.waitForCalls("rud_startcontainer", 1, 20000));
    EXPECT_EQ((std::vector<std::string>{"hostb 4"}), states(*alice, "calc", 4));
}

TEST_F(DeploymentInstallTest, GrantsAreCheckedCancelledRunsEndAndUninstallationsReportTheirKind) {
    DeployPtr alice = loggedOn("alice", "/A");
    ASSERT_EQ(0, upload(*alice, "calc", HOST_TYPE, "calc.tgz", "calc"));
    ASSERT_EQ(0, alice->installPackage("calc", "RG1", ""));
    // A host of a type without package, a host outside RG1, a good host.
    grant("/A", {"hosta:Solaris", "hostg", "hostb"});
    // Three hosts were granted and just hostb gets a container. hosta is in the group but its type
    // Solaris has no package, so it fails with message 85057; hostg is not in the group, so its
    // lease goes back without a record. That leaves the six records of RG1.
    ASSERT_TRUE(rud.waitForCalls("rud_startcontainer", 1, 20000));
    EXPECT_EQ("hostb", containerHosts()[0]);
    const std::string noPackage = text(85057, {"calc", "hosta", "Solaris"});
    EXPECT_EQ((std::vector<std::string>{"hosta 9 " + noPackage}), states(*alice, "calc", 9));
    EXPECT_TRUE(released("hosta"));
    EXPECT_TRUE(released("hostg"));
    EXPECT_EQ(6u, states(*alice, "calc", 0).size()) << "hostg got no record";

    // Cancel: the hosts not yet running are cancelled, and audited.
    DeployPtr program = loggedOn("alice", "/A");
    // Makes hostb final before the cancel. With hosta at 9 and hostb at 7, the cancel may change
    // the four hosts still at 2 and no others; a second cancel then has nothing to do.
    ASSERT_EQ(0, program->setPackageStatus("calc", "hostb", 7));
    ASSERT_EQ(0, alice->cancelPackage("calc"));
    EXPECT_EQ((std::vector<std::string>{"hostc 10", "hostd 10", "hoste 10", "hostf 10"}),
              states(*alice, "calc", 10));
    EXPECT_TRUE(audited(text(85055, {"alice", "calc", "BAXDEPLOY"}))) << auditText();
    EXPECT_EQ(bax::NOTHING_CANCELLED, alice->cancelPackage("calc"));

    // The finished run is dropped, so the uninstallation of hostb may start.
    ASSERT_TRUE(eventually([&] { return alice->uninstallPackage("calc", "RG1", "hostb") == 0; }, 20000));
    EXPECT_EQ((std::vector<std::string>{"hostb 2"}), states(*alice, "calc", 2));
    grant("/A", {"hostb:AnyType"});
    ASSERT_TRUE(rud.waitForCalls("rud_startcontainer", 2, 20000));
    // Index 1 is the uninstallation, as index 0 was hostb's install. The type given with the grant
    // follows -r, and the line ends in "-d" and a blank, which the exact comparison needs.
    EXPECT_EQ(PROGRAM_LINE + "calc -r AnyType -t hostb -d ", rud.calls("rud_startcontainer")[1].get("command"))
        << "an uninstallation takes any type";
    // The report names no kind: it is audited as the uninstallation it ends.
    ASSERT_EQ(0, program->setPackageStatus("calc", "hostb", 8));
    EXPECT_TRUE(audited(text(85053, {"alice", "calc", "hostb", "BAXDEPLOY"}))) << auditText();
    // The same text was audited when hostb reported 7. A count of 2 would mean that the report of
    // state 8 was also written down as an installation.
    EXPECT_EQ(1u, auditCount(text(85051, {"alice", "calc", "hostb", "BAXDEPLOY"}))) << "only the first run's";
}

TEST_F(DeploymentInstallTest, ReportsChangeTheRecordsTheyMayAndQueriesFilterThem) {
    DeployPtr alice = loggedOn("alice", "/A");
    ASSERT_EQ(0, upload(*alice, "calc", HOST_TYPE, "calc.tgz", "calc"));
    ASSERT_EQ(0, alice->installPackage("calc", "RG1", ""));
    // This connection has to stay open until the queries are done: hostc ends in state 5, and a
    // reporter that goes away midway makes its host fail.
    DeployPtr program = loggedOn("alice", "/A");
    const std::string failure = text(85013, {"/x"});
    // The rows build on each other, two per host: hostb goes to 7 and refuses the 5, while hostc
    // goes to 8 and then takes the 5. hostz is answered with 0 although it has no record, and the
    // query with filter 0 shows that none was made.
    const struct {
        const char* host;
        int32_t state;
        int32_t code;
    } reports[] = {
        {"hostb", 7, 0}, {"hostb", 5, bax::STATUS_REFUSED},  // INSTALLED takes no report
        {"hostc", 8, 0}, {"hostc", 5, 0},                    // UNINSTALLED does
        {"hoste", 10, 0}, {"hoste", 5, bax::STATUS_REFUSED},  // nor does CANCELLED
        {"hostz", 5, 0},                                      // no record: nothing stored
    };
    ASSERT_EQ(0, program->setPackageStatus("calc", "hosta", 9, bax::MODULE_FILE_MISSING, {"/x"}));
    for (const auto& r : reports)
        EXPECT_EQ(r.code, program->setPackageStatus("calc", r.host, r.state)) << r.host << " " << r.state;
    EXPECT_TRUE(audited(text(85052, {"alice", "calc", "hosta", failure}))) << auditText();

    // Filter 0 gives all the records, other numbers those in that state. Nothing was granted in
    // this test, so hostd and hostf, which had no report, are still at 2 and the filter 4 finds
    // none.
    const struct {
        int32_t filter;
        std::vector<std::string> hosts;
    } queries[] = {
        {0, {"hosta 9 " + failure, "hostb 7", "hostc 5", "hostd 2", "hoste 10", "hostf 2"}},
        {2, {"hostd 2", "hostf 2"}},
        {5, {"hostc 5"}},
        {7, {"hostb 7"}},
        {4, {}},
        {10, {"hoste 10"}},
    };
    for (const auto& q : queries) EXPECT_EQ(q.hosts, states(*alice, "calc", q.filter)) << q.filter;
    std::unique_ptr<DplStatusList> list;
    EXPECT_EQ(bax::PACKAGE_UNKNOWN, alice->getPackageStatus("nothing", 0, list));
    // A typed package answers to its plain name.
    EXPECT_EQ(0, alice->getPackageStatus("calc", 0, list));
}

TEST_F(DeploymentInstallTest, AReporterThatDropsItsConnectionMidwayFailsItsHost) {
    DeployPtr alice = loggedOn("alice", "/A");
    ASSERT_EQ(0, upload(*alice, "calc", HOST_TYPE, "calc.tgz", "calc"));
    ASSERT_EQ(0, alice->installPackage("calc", "RG1", ""));
    {
        // Four clients go at the end of this block, and only midway leaves a host in a state that
        // is not final. finished has reported 7, anonymous was refused and so left hostc at 2, and
        // silent reported nothing. alice, declared outside, stays connected for the queries.
        DeployPtr midway = loggedOn("alice", "/A");
        ASSERT_EQ(0, midway->setPackageStatus("calc", "hosta", 5));
        DeployPtr finished = loggedOn("alice", "/A");
        ASSERT_EQ(0, finished->setPackageStatus("calc", "hostb", 7));
        DeployPtr anonymous = connected();
        EXPECT_EQ(bax::LOGON_REFUSED, anonymous->setPackageStatus("calc", "hostc", 5));
        DeployPtr silent = loggedOn("alice", "/A");
    }
    const std::string lost = text(85049, {"calc", "hosta"});
    // Compares the whole list for state 9, so a second host failed by the closed connections would
    // keep this from coming true.
    ASSERT_TRUE(eventually([&] { return states(*alice, "calc", 9) == std::vector<std::string>{"hosta 9 " + lost}; }))
        << states(*alice, "calc", 9).size();
    EXPECT_EQ((std::vector<std::string>{"hostb 7"}), states(*alice, "calc", 7));
    EXPECT_EQ((std::vector<std::string>{"hostc 2", "hostd 2", "hoste 2", "hostf 2"}), states(*alice, "calc", 2));
    EXPECT_TRUE(audited(text(85052, {"alice", "calc", "hosta", lost}))) << auditText();
}

TEST_F(DeploymentInstallTest, AGrantAfterTheInstallerWentIsGivenBack) {
    DeployPtr alice = loggedOn("alice", "/A");
    ASSERT_EQ(0, upload(*alice, "calc", HOST_TYPE, "calc.tgz", "calc"));
    // Makes unregistering fail by default, so the consumer outlives its installer and a grant can
    // still arrive for a run that no longer exists.
    rud.script("default rud_unregister -1 1");
    ASSERT_EQ(0, alice->installPackage("calc", "RG1", "hosta"));
    DeployPtr program = loggedOn("alice", "/A");
    ASSERT_EQ(0, program->setPackageStatus("calc", "hosta", 7));
    // hosta, the run's one host, was reported as 7 without ever being granted, so the run is over
    // and its installer can go before the grant below is sent.
    ASSERT_TRUE(installerDropped(*alice));
    ASSERT_TRUE(rud.waitForCalls("rud_unregister", 1));
    // The consumer is still registered; its installer is gone.
    grant("/A", {"hosta"});
    EXPECT_TRUE(released("hosta"));
    // The late grant must neither bring the service down nor start a container; its lease just
    // goes back.
    EXPECT_TRUE(testing_util::processRuns(bax->pid()));
    EXPECT_EQ(0u, rud.calls("rud_startcontainer").size());
}

class DeploymentTimeoutTest : public DeploymentInstallTest {
protected:
    // Has to be in the environment before bax starts. The same "1" returns as the last text of
    // message 85058.
    std::map<std::string, std::string> extraEnvironment() const override {
        return {{"BAXDEPLOY_HOST_TIMEOUT", "1"}};
    }
};

TEST_F(DeploymentTimeoutTest, AHostLeftWithoutResourceFailsAtTheNextHousekeeping) {
    DeployPtr alice = loggedOn("alice", "/A");
    ASSERT_EQ(0, upload(*alice, "calc", HOST_TYPE, "calc.tgz", "calc"));
    // No grant follows, so hosta stays at 2 until its time is up.
    ASSERT_EQ(0, alice->installPackage("calc", "RG1", "hosta"));
    const std::string timedOut = text(85058, {text(85059), "calc", "hosta", "1"});
    // The long wait leaves room for the housekeeping, which finds the host at its next round and
    // not at the moment the time runs out.
    ASSERT_TRUE(eventually([&] { return states(*alice, "calc", 9) == std::vector<std::string>{"hosta 9 " + timedOut}; },
                           40000));
    const std::string record = text(85052, {"alice", "calc", "hosta", timedOut});
    ASSERT_TRUE(audited(record)) << auditText();
    // The host must be failed once: a later round may not write the same record again.
    EXPECT_EQ(1u, auditCount(record));
}

// The container's own program: the host-side form of the deployment command
// fetches the package, installs it on the host and reports the host's
// states, so the run ends with the host INSTALLED; with -d it removes it.
TEST_F(DeploymentInstallTest, TheHostSideCommandInstallsThePackageAndReportsItsHost) {
    TempDir content, hostHome;
    // The start command leaves a file "done" as its trace. The quotes inside the attribute are
    // written as &quot; to keep the XML well formed.
    testing_util::writeFile(content.file("deployment.xml"),
                            "<Deployment><install><osTypes><osType name=\"" + std::string(HOST_TYPE) +
                                "\" startCmd=\"sh -c &quot;echo ok > done&quot;\" successCodes=\"0\"/>"
                                "</osTypes></install></Deployment>");
    ASSERT_EQ(0, std::system(("cd '" + content.path() + "' && tar czf calc.tar.gz deployment.xml").c_str()));
    DeployPtr alice = loggedOn("alice", "/A");
    // Uploads the real archive's bytes, unlike the other tests, because the host-side program
    // unpacks and runs it here.
    ASSERT_EQ(0, upload(*alice, "calc", HOST_TYPE, "calc.tar.gz", readFile(content.file("calc.tar.gz"))));
    // The host-side program asks the orchestration library where the service is; this answer leads
    // it to the bax under test.
    rud.script("default rud_locate 1 0 text=" + url);
    std::string token;
    ASSERT_EQ(0, guard::makeToken("alice", "pw-alice", token));
    // What the container runs, with the stack's program in place of ${ANK_BINDIR}/baxdeploy.
    const auto runContainer = [&](size_t index) {
        // Cuts off "${ANK_BINDIR}/baxdeploy " and keeps "download", so the arguments become
        // download, calc, -r, the type, -t, hosta. Splitting at blanks also drops the one after
        // "-d" in the uninstallation's line, which would otherwise be an empty argument.
        const std::string line = rud.calls("rud_startcontainer")[index].get("command");
        std::vector<std::string> argv = {KELODEPLOY_PROGRAM};
        std::istringstream words(line.substr(PROGRAM_LINE.size() - std::string("download ").size()));
        for (std::string word; words >> word;) argv.push_back(word);
        // KELO_HOME is a folder of its own, standing for the host, so the package lands in
        // hostHome/deploy/calc and not in the service's home. The token takes the place of the
        // credential in the container's environment.
        testing_util::ChildProcess program(
            argv, {{"KELO_HOME", hostHome.path()}, {"ANK_SERVICE_CREDENTIAL", token}, {"TMPDIR", content.path()}},
            content.path(), content.file("program.out"));
        return program.wait(120000);
    };

    ASSERT_EQ(0, alice->installPackage("calc", "RG1", "hosta"));
    grant("/A", {"hosta"});
    ASSERT_TRUE(rud.waitForCalls("rud_startcontainer", 1, 20000));
    ASSERT_EQ(0, runContainer(0)) << readFile(content.file("program.out"));
    EXPECT_EQ("ok\n", readFile(hostHome.file("deploy/calc/done")));
    EXPECT_EQ((std::vector<std::string>{"hosta 7"}), states(*alice, "calc", 0));
    // The uninstallation would be refused with INSTALLER_REGISTERED while the finished install's
    // installer is still there.
    ASSERT_TRUE(installerDropped(*alice));

    ASSERT_EQ(0, alice->uninstallPackage("calc", "RG1", "hosta"));
    grant("/A", {"hosta"});
    ASSERT_TRUE(rud.waitForCalls("rud_startcontainer", 2, 20000));
    // Index 1 is the uninstallation's container line. Its -d makes the same program remove the
    // package, so "done" is gone and the host's one record goes from 7 to 8.
    ASSERT_EQ(0, runContainer(1)) << readFile(content.file("program.out"));
    EXPECT_FALSE(testing_util::fileExists(hostHome.file("deploy/calc/done")));
    EXPECT_EQ((std::vector<std::string>{"hosta 8"}), states(*alice, "calc", 0));
}

}  // namespace
