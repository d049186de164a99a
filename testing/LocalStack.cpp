#include "LocalStack.h"

#include "Eventually.h"
#include "FreePort.h"

#include <sys/stat.h>

namespace testing_util {

LocalStack::LocalStack(const std::string& sourceDir, const std::string& buildDir, const std::string& localAgent)
    : sourceDir_(sourceDir), buildDir_(buildDir), localAgent_(localAgent) {
    ::mkdir(file("conf").c_str(), 0755);
    // The resource file on free ports; run.sh keeps a file that is there.
    writeFile(conf(), "AGENT:" + std::to_string(freeLoopbackPort()) + ":localhost:4:8:Linux64:1.0\n" +
                          "LUM_ADMIN:" + std::to_string(freeLoopbackPort()) + ":localhost:${ANK_TOP}/bin/lum\n" +
                          "LUM_SDK:" + std::to_string(freeLoopbackPort()) + ":localhost\n" +
                          "BAX:" + std::to_string(freeLoopbackPort()) + ":localhost:${ANK_TOP}/bin/bax\n");
}

LocalStack::~LocalStack() {
    if (!agent_) return;
    stopAgent();
    waitAgent();
}

int LocalStack::layOut(const std::string& output) {
    ChildProcess run({"/bin/bash", sourceDir_ + "/scripts/run.sh", path()},
                     {{"RUN_LAYOUT_ONLY", "1"}, {"BUILD_DIR", buildDir_}, {"KELO_HOME", ""}}, path(), output);
    return run.wait(60000);
}

int LocalStack::addProfile(const std::string& sample, const std::string& output) {
    ChildProcess add({"/bin/bash", sourceDir_ + "/scripts/add-profile.sh", path(), sample}, {}, path(), output);
    return add.wait(60000);
}

bool LocalStack::startAgent(int timeoutMs) {
    agent_.reset(new ChildProcess({localAgent_, "-q", "-c", conf()}, {{"KELO_HOME", path()}}, path(),
                                  file("agent.out")));
    return eventually([&] { return agentOutput().find("The local stack has started.") != std::string::npos; },
                      timeoutMs);
}

int LocalStack::stopAgent() {
    ChildProcess stop({localAgent_, "-slocal", "-c", conf()}, {{"KELO_HOME", path()}}, path(), file("stop.out"));
    return stop.wait();
}

int LocalStack::waitAgent(int timeoutMs) {
    if (!agent_) return -1;
    const int status = agent_->wait(timeoutMs);
    agent_.reset();
    return status;
}

}  // namespace testing_util
