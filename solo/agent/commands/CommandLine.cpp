#include "solo/agent/commands/CommandLine.h"

#include <climits>
#include <unistd.h>

std::vector<ACE_CString> splitCommandLine(const ACE_CString& commandLine) {
    std::vector<ACE_CString> arguments;
    ACE_CString current;
    bool inArgument = false;
    bool quoted = false;
    for (size_t i = 0; i < commandLine.length(); ++i) {
        char c = commandLine[i];
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

ACE_CString pathUnder(const ACE_CString& folder, const ACE_CString& path) {
    if (folder.length() == 0 || (path.length() > 0 && path[0] == '/')) return path;
    return folder + "/" + path;
}

ACE_CString currentDirectory() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return ACE_CString();
    return ACE_CString(buffer);
}
