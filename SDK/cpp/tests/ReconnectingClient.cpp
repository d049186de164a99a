// A client as a new user writes one, for the reconnection tests through the
// stack: connects to an application with a credential callback that counts
// how often it is asked for the user name, opens one session of the given
// type and then follows the commands on its standard input, one a line,
// answering each with one line:
//   "task <text>"   sends one task and fetches its result within a minute:
//                   "done <text>", "no result" or "error code=<code> text=<text>"
//   "break <port>"  shuts its TCP connections to that loopback port down
//                   both ways, as a network fault would end them: "broken <count>"
//   "password <p>"  the callback answers this password from now on: "ok"
//   "asked"         "asked <count>": how often the callback gave the user name
// and ends at the end of its input. A failed connect prints its error line
// and ends with 1.
// Usage: kelocpp_reconnecting_client <application> <user> <password> <session type>
#include "SDK/cpp/tests/SampleMessage.h"

#include "SDK/cpp/kelo.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

namespace {

class CountingCredentials : public kelo::ConnectionSecurityCallback {
public:
    CountingCredentials(const std::string& user, const std::string& password) : user_(user), password_(password) {}

    void onGetUsername(void** buffer, int32_t* length) override {
        ++asked_;
        give(user_, buffer, length);
    }
    void onGetPassword(void** buffer, int32_t* length) override {
        std::lock_guard<std::mutex> guard(lock_);
        give(password_, buffer, length);
    }
    void setPassword(const std::string& password) {
        std::lock_guard<std::mutex> guard(lock_);
        password_ = password;
    }
    int asked() const { return asked_; }

private:
    static void give(const std::string& value, void** buffer, int32_t* length) {
        *buffer = kelo::allocateSecurityBuffer(static_cast<unsigned int>(value.size()));
        if (!value.empty()) std::memcpy(*buffer, value.data(), value.size());
        *length = static_cast<int32_t>(value.size());
    }

    const std::string user_;
    std::mutex lock_;
    std::string password_;
    std::atomic<int> asked_{0};
};

std::string errorLine(const kelo::KeloException& e) {
    return "error code=" + std::to_string(e.getErrorCode()) + " text=" + (e.what() ? e.what() : "");
}

std::string runTask(kelo::Session& session, const std::string& text) {
    try {
        SampleMessage input(1, text, false, 0);
        kelo::KeloSmartPtr<kelo::TaskInputHandle> sent(session.sendTaskInput(&input));
        kelo::KeloSmartPtr<kelo::EnumItems> results(session.fetchTaskOutput(1, 60));
        kelo::KeloSmartPtr<kelo::TaskOutputHandle> result;
        if (!results->getNext(result)) return "no result";
        if (!result->isSuccessful()) {
            kelo::KeloSmartPtr<kelo::KeloException> error(result->getException());
            return errorLine(*error);
        }
        SampleMessage output;
        result->populateTaskOutput(&output);
        return "done " + output.text;
    } catch (const kelo::KeloException& e) {
        return errorLine(e);
    }
}

// Shuts down this process's TCP connections whose peer is the port.
int breakConnectionsTo(int port) {
    int broken = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return 0;
    while (dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == ::dirfd(fds)) continue;
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        int type = 0;
        socklen_t typeSize = sizeof type;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_STREAM) continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET) continue;
        if (ntohs(peer.sin_port) != port) continue;
        if (::shutdown(fd, SHUT_RDWR) == 0) ++broken;
    }
    ::closedir(fds);
    return broken;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <application> <user> <password> <session type>\n", argv[0]);
        return 2;
    }
    int status = 0;
    try {
        kelo::initialize();
        CountingCredentials credentials(argv[2], argv[3]);
        kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect(argv[1], &credentials));
        kelo::SessionCreationAttributes attributes;
        attributes.setSessionName("reconnection test");
        attributes.setSessionType(argv[4]);
        SampleMessage common(0, "common", false, 0);
        attributes.setCommonData(&common);
        kelo::KeloSmartPtr<kelo::Session> session(connection->createSession(attributes));
        say("connected");
        std::string line;
        while (std::getline(std::cin, line)) {
            const std::string command = line.substr(0, line.find(' '));
            const std::string argument = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
            if (command == "task") {
                say(runTask(*session, argument));
            } else if (command == "break") {
                say("broken " + std::to_string(breakConnectionsTo(std::atoi(argument.c_str()))));
            } else if (command == "password") {
                credentials.setPassword(argument);
                say("ok");
            } else if (command == "asked") {
                say("asked " + std::to_string(credentials.asked()));
            } else {
                say("unknown command " + command);
            }
        }
    } catch (const kelo::KeloException& e) {
        say(errorLine(e));
        status = 1;
    }
    try {
        kelo::uninitialize();
    } catch (const kelo::KeloException&) {
    }
    return status;
}
