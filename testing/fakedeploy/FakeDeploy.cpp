// A stand-in for the deployment command "kelodeploy" in the instance
// manager's tests (README.md). It takes the host-wide "deploy" lock while
// it "deploys", records its arguments and ends with the status it is told.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string record = variable("FAKE_DEPLOY_RECORD");
    if (!record.empty()) {
        std::ofstream out(record, std::ios::app);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
        out << "--end--\n";
    }
    // The same lock as the instance manager's "deploy" mutex.
    const std::string home = variable("KELO_HOME");
    int mutex = -1;
    if (!home.empty()) {
        mkdir((home + "/deploy").c_str(), 0775);
        mutex = open((home + "/deploy/.deploy.mutex").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (mutex >= 0)
            while (flock(mutex, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    const std::string lockFile = variable("FAKE_DEPLOY_LOCK_FILE");
    if (!lockFile.empty()) {
        mkdir(lockFile.substr(0, lockFile.rfind('/')).c_str(), 0775);
        std::ofstream(lockFile).put('\n');
    }
    const std::string credentialFile = variable("FAKE_DEPLOY_CREDENTIAL_FILE");
    if (!credentialFile.empty()) {
        const char* credential = std::getenv("ANK_SERVICE_CREDENTIAL");
        std::ofstream(credentialFile) << (credential ? credential : "(unset)");
    }
    const std::string said = variable("FAKE_DEPLOY_SAY");
    if (!said.empty()) std::fprintf(stderr, "kelodeploy: earlier line\nkelodeploy: %s\n", said.c_str());
    const std::string created = variable("FAKE_DEPLOY_CREATE_DIR");
    if (!created.empty()) mkdir(created.c_str(), 0775);
    if (!lockFile.empty() && variable("FAKE_DEPLOY_LEAVE_LOCK") != "1") unlink(lockFile.c_str());
    if (mutex >= 0) close(mutex);
    return std::atoi(variable("FAKE_DEPLOY_EXIT").c_str());
}
