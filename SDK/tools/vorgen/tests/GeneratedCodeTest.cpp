// vorgen's output as a new user builds and runs it: a stack folder laid out
// by scripts/run.sh (kelo.jar, the native library, libkelocpp and kelo.h in
// its lib/ and include/), a definition file with every member type of each
// language, the generated C++ message built with the project's compiler and
// the generated Java built with javac against those folders only, and then
// the generated code at both ends of the real stack: a C++ client and service
// on the generated message, and the generated Java service with the generated
// clients started by their generated run scripts.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/GuardUsers.h"
#include "testing/LocalStack.h"
#include "testing/StackProfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using testing_util::readFile;

const std::string SDK_FIXTURES = std::string(VORGEN_TEST_SOURCE_DIR) + "/sdk";
// The application of the generated clients, and one for the generated
// message, whose service extends the generated one.
const char* const APPLICATION = "quotes";
const char* const MESSAGE_APPLICATION = "quotemessages";
const char* const SESSION_TYPE = "quoteSessions";
const char* const USER = "quoter";
const char* const PASSWORD = "quoter-pw";

struct Ran {
    int status;
    std::string output;
};

class GeneratedCodeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
        ::mkdir(gen().c_str(), 0755);
        testing_util::writeFile(gen() + "/quotes.xml", readFile(std::string(SDK_FIXTURES) + "/quotes.xml"));
        const Ran generated = run({VORGEN_PROGRAM, "-d", "quotes.xml"}, "vorgen.out");
        ASSERT_EQ(0, generated.status) << generated.output;
        ASSERT_EQ(std::string::npos, generated.output.find("ERROR")) << generated.output;
    }

    void TearDown() override {
        if (stack.agentStarted()) {
            // The agent's orderly stop ends every process it started, the services too.
            EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
            EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
        }
        EXPECT_TRUE(testing_util::eventually([&] { return stack.processesInFolder().empty(); }, 30000));
        for (pid_t pid : stack.processesInFolder()) ::kill(pid, SIGKILL);
    }

    std::string gen() const { return stack.file("gen"); }

    // A program run in the generation folder, its output kept in the named file there.
    Ran run(const std::vector<std::string>& argv, const std::string& outputName,
            const std::map<std::string, std::string>& env = {}, int timeoutMs = 120000) const {
        const std::string output = gen() + "/" + outputName;
        testing_util::ChildProcess child(argv, env, gen(), output);
        const int status = child.wait(timeoutMs);
        return {status, readFile(output)};
    }

    // A C++ program from the fixtures with the generated header, built as a
    // user builds one: the stack's include/ and lib/, no other folder of the SDK.
    Ran buildCpp(const std::string& program) const {
        const std::string home = stack.path();
        std::vector<std::string> argv{CXX_COMPILER, "-std=c++17", "-Wall", "-Wextra", "-Werror", "-I" + home + "/include",
                                      "-Icpp", std::string("-I") + SDK_FIXTURES,
                                      std::string(SDK_FIXTURES) + "/" + program + ".cpp", "-o", program,
                                      "-L" + home + "/lib", "-lkelocpp", "-Wl,-rpath," + home + "/lib"};
        // A sanitized build's libraries need their sanitizer in the program.
        if (*CXX_SANITIZE_FLAGS) argv.push_back(CXX_SANITIZE_FLAGS);
        return run(argv, program + ".build.out");
    }

    // Every generated Java source and the fixture's client, against the stack's kelo.jar only.
    Ran buildJava() const {
        std::vector<std::string> argv{JAVAC_PROGRAM, "-encoding", "UTF-8", "-d", "classes", "-cp",
                                      stack.path() + "/lib/kelo.jar"};
        for (const char* name : {"Leg", "Quote", "PlainNative", "ObjectNative", "QuoteClient", "QuoteWatcher",
                                 "QuoteWatcherCallback", "QuoteService"})
            argv.push_back(std::string("java/") + name + ".java");
        for (const char* name : {"QuoteExchange", "QuoteEchoService"})
            argv.push_back(std::string(SDK_FIXTURES) + "/" + name + ".java");
        return run(argv, "javac.out");
    }

    // The applications, each with its service started by its command, and a
    // user with a role on each; then the stack.
    void startStackServing(const std::map<std::string, std::string>& startCommands) {
        std::vector<std::string> roles;
        for (const auto& [application, command] : startCommands) {
            const std::string sample = stack.file(application + ".xml");
            testing_util::writeFile(sample, testing_util::oneServiceProfile(application, SESSION_TYPE, command));
            ASSERT_EQ(0, stack.addProfile(sample, stack.file("profile.out"))) << readFile(stack.file("profile.out"));
            roles.push_back("1=/" + application);
        }
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), USER, PASSWORD, roles));
        ASSERT_TRUE(stack.startAgent(60000)) << stack.agentOutput();
    }

    // java with the stack's kelo.jar and native library and the user's jar.
    std::string javaCommand(const std::string& mainClass) const {
        return std::string(JAVA_PROGRAM) + " -Djava.library.path=" + stack.path() + "/lib -cp " + stack.path() +
               "/lib/kelo.jar:" + gen() + "/run/quotes.jar " + mainClass;
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
};

TEST_F(GeneratedCodeTest, TheLayoutHoldsTheSdkOfUsersPrograms) {
    for (const char* name : {"lib/kelo.jar", "lib/libjnativekeloapi.so", "lib/libkelocpp.so", "lib/libkelobase.so",
                             "include/kelo.h", "include/Streams.h", "include/KeloAssert.h", "include/IDataStreams.h"})
        EXPECT_TRUE(testing_util::fileExists(stack.file(name))) << name;
    // A folder laid out by an earlier build gets the headers added since.
    ASSERT_EQ(0, ::unlink(stack.file("include/KeloAssert.h").c_str()));
    ASSERT_EQ(0, stack.layOut(stack.file("again.out"))) << readFile(stack.file("again.out"));
    EXPECT_TRUE(testing_util::fileExists(stack.file("include/KeloAssert.h")));
}

TEST_F(GeneratedCodeTest, TheCppMessageBuildsAgainstKeloHAndLibkelocppAndCopiesEveryMember) {
    const Ran built = buildCpp("CppQuoteCheck");
    ASSERT_EQ(0, built.status) << built.output;
    const Ran checked = run({gen() + "/CppQuoteCheck"}, "check.out");
    EXPECT_EQ(0, checked.status) << checked.output;
    const std::string filled = "-7 4000000000 0.500000 101.250000 true 66 -9000000000 18000000000000000000 ACME";
    EXPECT_EQ("empty: 0 0 0.000000 0.000000 false 0 0 0 (null) (null) 0 0\n"
              "copy: " + filled + " (null) -12 12\n"
              "assigned: " + filled + " (null) -12 12\n"
              "original: -7 4000000000 0.500000 101.250000 true 66 -9000000000 18000000000000000000 changed (null) "
              "-12 12\n"
              "assert: 20121 KELO_ASSERT: <KELO_NULL_PTR != quote.getvenue()> failed File: " +
                  std::string(SDK_FIXTURES) + "/CppQuoteCheck.cpp Line: 21\n",
              checked.output);
}

TEST_F(GeneratedCodeTest, TheJavaMessagesClientsAndServiceCompileAgainstKeloJar) {
    const Ran built = buildJava();
    EXPECT_EQ(0, built.status) << built.output;
    EXPECT_EQ(std::string::npos, built.output.find("error")) << built.output;
    for (const char* name : {"Quote", "Leg", "PlainNative", "ObjectNative", "QuoteClient", "QuoteClient$CredentialFile",
                             "QuoteWatcher", "QuoteWatcherCallback", "QuoteService", "QuoteExchange"})
        EXPECT_TRUE(testing_util::fileExists(gen() + "/classes/com/example/quotes/" + name + ".class")) << name;
}

TEST_F(GeneratedCodeTest, ACppClientAndServiceExchangeTheGeneratedMessageThroughTheStack) {
    for (const char* program : {"CppQuoteService", "CppQuoteClient"}) {
        const Ran built = buildCpp(program);
        ASSERT_EQ(0, built.status) << program << "\n" << built.output;
    }
    startStackServing({{APPLICATION, gen() + "/CppQuoteService"}});
    const Ran client = run({gen() + "/CppQuoteClient", APPLICATION, USER, PASSWORD}, "client.out",
                           {{"KELO_HOME", stack.path()}}, 150000);
    // Every member came back changed by the service: it read each one and wrote each one.
    EXPECT_EQ(0, client.status) << client.output << stack.agentOutput();
    EXPECT_EQ("answer: -6 4000000001 1.000000 202.500000 false 67 -9000000001 18000000000000000001 ACME! (null) -13 13\n",
              client.output);
}

TEST_F(GeneratedCodeTest, TheGeneratedJavaClientsAndServiceExchangeThroughTheStack) {
    const Ran built = buildJava();
    ASSERT_EQ(0, built.status) << built.output;
    // The user's jar beside the run scripts, where they look for it by default.
    const Ran jarred = run({JAR_PROGRAM, "cf", "run/quotes.jar", "-C", "classes", "."}, "jar.out");
    ASSERT_EQ(0, jarred.status) << jarred.output;
    // The generated service as generated, and the one extended for the message.
    startStackServing({{APPLICATION, std::string(JAVA_PROGRAM) +
                                         " -Djava.library.path=${KELO_HOME}/lib -cp ${KELO_HOME}/lib/kelo.jar:" + gen() +
                                         "/run/quotes.jar com.example.quotes.QuoteService"},
                       {MESSAGE_APPLICATION, javaCommand("com.example.quotes.QuoteEchoService")}});
    for (const char* application : {APPLICATION, MESSAGE_APPLICATION})
        testing_util::writeClientCredential(stack.file(std::string("conf/") + application + ".credential"), USER,
                                            PASSWORD);
    const std::map<std::string, std::string> env{{"KELO_HOME", stack.path()},
                                                 {"PATH", std::string(JAVA_BIN_DIR) + ":/usr/bin:/bin"}};

    // The generated clients as generated, started by their run scripts: each
    // argument one task, whose output (the generated service gives the input
    // back) is printed.
    const Ran sync = run({gen() + "/run/RunQuoteClient.sh", "hello", "w\xc3\xb6rld"}, "sync.out", env, 150000);
    EXPECT_EQ(0, sync.status) << sync.output << stack.agentOutput();
    EXPECT_EQ("hello\nw\xc3\xb6rld\n", sync.output);
    const Ran async = run({gen() + "/run/RunQuoteWatcher.sh", "one"}, "async.out", env, 150000);
    EXPECT_EQ(0, async.status) << async.output;
    EXPECT_EQ("one\n", async.output);

    // The generated message with every Java member type, sent by the generated
    // client as a user extends it, reads back equal.
    const Ran quote = run({"/bin/sh", "-c", "exec " + javaCommand("com.example.quotes.QuoteExchange")}, "quote.out", env,
                          150000);
    EXPECT_EQ(0, quote.status) << quote.output;
    EXPECT_EQ("quote ok\n", quote.output);

    // Without the credential file the client says why and fails.
    ASSERT_EQ(0, ::unlink(stack.file("conf/quotes.credential").c_str()));
    const Ran refused = run({gen() + "/run/RunQuoteClient.sh", "x"}, "refused.out", env);
    EXPECT_EQ(1, refused.status) << refused.output;
    EXPECT_NE(std::string::npos, refused.output.find("Error: The credential file " + stack.path() +
                                                      "/conf/quotes.credential is missing or not a regular file."))
        << refused.output;
}

// The message of one definition for both languages, generated with the C++
// version field (-cppversion): a Java client and a C++ service read each
// other's bytes, and a C++ client and a Java service, with autoversioning
// (Trade, whose bytes begin with its version) and without (PlainTrade).
// Without -cppversion the autoversioned ones fail on the version field.
TEST_F(GeneratedCodeTest, CppAndJavaOnTheGeneratedMessageExchangeThroughTheStackWithAndWithoutAutoversioning) {
    testing_util::writeFile(gen() + "/trades.xml", readFile(std::string(SDK_FIXTURES) + "/trades.xml"));
    const Ran generated = run({VORGEN_PROGRAM, "-d", "trades.xml", "-cppversion"}, "vorgen-trades.out");
    ASSERT_EQ(0, generated.status) << generated.output;
    for (const char* program : {"CppTradeService", "CppTradeClient"}) {
        const Ran built = buildCpp(program);
        ASSERT_EQ(0, built.status) << program << "\n" << built.output;
    }
    std::vector<std::string> javac{JAVAC_PROGRAM, "-encoding", "UTF-8", "-d", "trade-classes", "-cp",
                                   stack.path() + "/lib/kelo.jar", "java/Trade.java", "java/PlainTrade.java"};
    for (const char* name : {"TradeEchoService", "TradeClient"}) javac.push_back(SDK_FIXTURES + "/" + name + ".java");
    const Ran compiled = run(javac, "javac-trades.out");
    ASSERT_EQ(0, compiled.status) << compiled.output;
    const Ran jarred = run({JAR_PROGRAM, "cf", "run/trades.jar", "-C", "trade-classes", "."}, "jar-trades.out");
    ASSERT_EQ(0, jarred.status) << jarred.output;
    const std::string java = std::string(JAVA_PROGRAM) + " -Djava.library.path=" + stack.path() + "/lib -cp " +
                             stack.path() + "/lib/kelo.jar:" + gen() + "/run/trades.jar ";
    startStackServing({{"cpptrades", gen() + "/CppTradeService"},
                       {"cppplaintrades", gen() + "/CppTradeService --plain"},
                       {"javatrades", java + "com.example.trades.TradeEchoService"},
                       {"javaplaintrades", java + "com.example.trades.TradeEchoService --plain"}});

    const struct {
        const char* what;
        std::vector<std::string> client;
    } cases[] = {
        {"Java client, C++ service, autoversioning",
         {"/bin/sh", "-c", "exec " + java + "com.example.trades.TradeClient cpptrades " + USER + " " + PASSWORD}},
        {"Java client, C++ service, no autoversioning",
         {"/bin/sh", "-c",
          "exec " + java + "com.example.trades.TradeClient cppplaintrades " + USER + " " + PASSWORD + " --plain"}},
        {"C++ client, Java service, autoversioning", {gen() + "/CppTradeClient", "javatrades", USER, PASSWORD}},
        {"C++ client, Java service, no autoversioning",
         {gen() + "/CppTradeClient", "javaplaintrades", USER, PASSWORD, "--plain"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ran client = run(c.client, "trade-client.out", {{"KELO_HOME", stack.path()}}, 150000);
        EXPECT_EQ(0, client.status) << client.output << stack.agentOutput();
        // Every member read by the service and written back: the count one up, the symbol with "!".
        EXPECT_EQ("answer: 42 2.5 ACME! -9000000000\n", client.output);
    }
}

}  // namespace
