#include "testing/clusterstandin/ClusterStandInProcess.h"

#include "testing/Eventually.h"
#include "testing/FreePort.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testing_util {

ClusterStandIn::ClusterStandIn(const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment, int port)
    : port_(port ? port : freeLoopbackPort()) {
    std::vector<std::string> argv{CLUSTER_STANDIN, arguments.at(0), std::to_string(port_)};
    argv.insert(argv.end(), arguments.begin() + 1, arguments.end());
    process_.reset(new ChildProcess(argv, environment, "", dir_.file("out.txt")));
    const bool ready = eventually([&] { return output().rfind("ready\n", 0) == 0; }, 60000);
    EXPECT_TRUE(ready) << arguments[0] << " stand-in on " << port_ << ": " << output();
}

std::string ClusterStandIn::output() const { return readFile(dir_.file("out.txt")); }

std::vector<std::string> ClusterStandIn::lines() const {
    std::istringstream in(output());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line != "ready") lines.push_back(line);
    return lines;
}

std::vector<std::string> ClusterStandIn::linesStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : lines())
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

std::string ClusterStandIn::awaitLine(const std::string& prefix) const {
    std::string found;
    eventually(
        [&] {
            const std::vector<std::string> matching = linesStartingWith(prefix);
            if (!matching.empty()) found = matching.front();
            return !found.empty();
        },
        60000);
    return found;
}

void ClusterStandIn::tell(const std::string& line) { EXPECT_TRUE(process_->writeInput(line + "\n")) << line; }

void ClusterStandIn::stop() { process_->stop(); }

}  // namespace testing_util
