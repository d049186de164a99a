#include "CLI_R/kelodeploy/DeployCommandLine.h"

#include <map>

namespace kelodeploy_cli {

namespace {

// Per command: whether it names a package, the options it takes and those it needs.
struct Form {
    bool named;
    std::string options;   // option letters taking a value
    std::string required;  // of these, the ones that must be given
};

const std::map<std::string, Form>& forms() {
    static const std::map<std::string, Form> table = {
        {"add", {true, "fcux", "fc"}},   {"list", {false, "cux", ""}},    {"remove", {true, "cux", "c"}},
        {"link", {true, "acux", "ac"}},  {"verify", {false, "f", "f"}},   {"download", {true, "vrct", "r"}},
    };
    return table;
}

std::string* valueOf(DeployCommandLine& line, char option) {
    switch (option) {
    case 'v': return &line.version;
    case 'r': return &line.resource;
    case 'c': return &line.consumerId;
    case 't': return &line.host;
    case 'f': return &line.packageFile;
    case 'a': return &line.application;
    case 'u': return &line.user;
    case 'x': return &line.password;
    }
    return nullptr;
}

const char* describeOption(char option) {
    switch (option) {
    case 'v': return "-v <version>";
    case 'r': return "-r <resource>";
    case 'c': return "-c <consumer id>";
    case 'f': return "-f <package file>";
    case 'a': return "-a <application>";
    }
    return "";
}

bool isHelp(const std::string& word) { return word == "-h" || word == "--help"; }

}  // namespace

const char* usage() {
    return "usage: kelodeploy add <package> -f <package file> -c <consumer id> [-u <user>] [-x <password>]\n"
           "       kelodeploy list [-c <consumer id>] [-u <user>] [-x <password>]\n"
           "       kelodeploy remove <package> -c <consumer id> [-u <user>] [-x <password>]\n"
           "       kelodeploy link <package> -a <application> -c <consumer id> [-u <user>] [-x <password>]\n"
           "       kelodeploy verify -f <package file>\n"
           "       kelodeploy shutdown\n"
           "       kelodeploy download <name> -v <version> -r <resource> [-c <consumer id>]\n"
           "       kelodeploy download <name> -r <type> -t <host> [-d]\n"
           "       kelodeploy -h\n"
           "Without -u and -x the saved log-on of kelologon is used, else login and password are asked for.\n"
           "list without -c lists the packages of every consumer (for a cluster administrator).";
}

bool isPackageCommand(const std::string& command) {
    return command == "add" || command == "list" || command == "remove" || command == "link";
}

bool parseCommandLine(const std::vector<std::string>& words, DeployCommandLine& line, std::string& reason) {
    line = DeployCommandLine();
    if (words.empty()) {
        reason = "no command given";
        return false;
    }
    line.command = words[0];
    if (isHelp(line.command)) {
        line.command = "help";
        if (words.size() == 1) return true;
        reason = "-h takes no arguments";
        return false;
    }
    if (line.command == "shutdown") {
        if (words.size() == 1) return true;
        reason = "shutdown takes no arguments";
        return false;
    }
    const auto form = forms().find(line.command);
    if (form == forms().end()) {
        reason = "unknown command " + line.command;
        return false;
    }
    size_t next = 1;
    if (form->second.named) {
        if (words.size() < 2 || words[1].empty() || words[1][0] == '-') {
            reason = line.command + " needs a package name";
            return false;
        }
        line.name = words[1];
        next = 2;
    }
    for (size_t i = next; i < words.size(); ++i) {
        const std::string& option = words[i];
        if (option == "-d" && line.command == "download") {
            line.uninstall = true;
            continue;
        }
        const bool known = option.size() == 2 && option[0] == '-' &&
                           form->second.options.find(option[1]) != std::string::npos;
        if (!known) {
            reason = "unknown option " + option;
            return false;
        }
        if (i + 1 >= words.size()) {
            reason = "option " + option + " needs a value";
            return false;
        }
        *valueOf(line, option[1]) = words[++i];
    }
    for (char option : form->second.required) {
        if (valueOf(line, option)->empty()) {
            reason = line.command + " needs " + describeOption(option);
            return false;
        }
    }
    if (line.command != "download") return true;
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
