#include "DeployCommandLine.h"

namespace kelodeploy_cli {

const char* usage() {
    return "usage: kelodeploy shutdown\n"
           "       kelodeploy download <name> -v <version> -r <resource> [-c <consumer id>]\n"
           "       kelodeploy download <name> -r <type> -t <host> [-d]";
}

bool parseCommandLine(const std::vector<std::string>& words, DeployCommandLine& line, std::string& reason) {
    line = DeployCommandLine();
    if (words.empty()) {
        reason = "no command given";
        return false;
    }
    line.command = words[0];
    if (line.command == "shutdown") {
        if (words.size() == 1) return true;
        reason = "shutdown takes no arguments";
        return false;
    }
    if (line.command != "download") {
        reason = "unknown command " + line.command;
        return false;
    }
    if (words.size() < 2 || words[1].empty() || words[1][0] == '-') {
        reason = "download needs a package name";
        return false;
    }
    line.name = words[1];
    for (size_t i = 2; i < words.size(); ++i) {
        const std::string& option = words[i];
        if (option == "-d") {
            line.uninstall = true;
            continue;
        }
        std::string* value = option == "-v"   ? &line.version
                             : option == "-r" ? &line.resource
                             : option == "-c" ? &line.consumerId
                             : option == "-t" ? &line.host
                                              : nullptr;
        if (!value) {
            reason = "unknown option " + option;
            return false;
        }
        if (i + 1 >= words.size()) {
            reason = "option " + option + " needs a value";
            return false;
        }
        *value = words[++i];
    }
    if (line.resource.empty()) {
        reason = "download needs -r <resource>";
        return false;
    }
    const bool hostForm = !line.host.empty();
    if (!hostForm && line.version.empty()) {
        reason = "download needs -v <version>";
        return false;
    }
    if (hostForm && (!line.version.empty() || !line.consumerId.empty())) {
        reason = "-t takes neither -v nor -c";
        return false;
    }
    if (!hostForm && line.uninstall) {
        reason = "-d belongs to the -t form";
        return false;
    }
    return true;
}

}  // namespace kelodeploy_cli
