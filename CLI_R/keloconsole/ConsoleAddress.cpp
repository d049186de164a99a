#include "CLI_R/keloconsole/ConsoleAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace console {

namespace {

const char* const LOOPBACK = "127.0.0.1";

std::string withoutBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The host of the file's first WEBGUI line ("" when there is none).
std::string consoleHost(const std::string& resourceFile) {
    std::ifstream file(resourceFile);
    for (std::string line; std::getline(file, line);) {
        // The resource file's rules: a line with '#' anywhere is skipped.
        if (line.find('#') != std::string::npos) continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ':');) fields.push_back(withoutBlanks(field));
        if (fields.size() >= 3 && fields[0] == "WEBGUI") return fields[2];
    }
    return "";
}

}  // namespace

std::string consoleListenAddress(const std::string& resourceFile) {
    const std::string host = consoleHost(resourceFile);
    if (host.empty() || host == "localhost") return LOOPBACK;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return "";
    char text[INET_ADDRSTRLEN] = {};
    const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool written = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return written ? text : "";
}

}  // namespace console
