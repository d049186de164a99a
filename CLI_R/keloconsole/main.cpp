// keloconsole: the web console server. The console's start script runs it
// with the console port in WEBGUI_SERVICE_PORT; it serves until SIGTERM or
// SIGINT (the stop script sends SIGTERM to the process named in
// $KELO_HOME/work/console.pid).
#include "CLI_R/keloconsole/ConsoleAddress.h"
#include "CLI_R/keloconsole/ConsoleServer.h"
#include "CLI_R/keloconsole/DirectorClient.h"
#include "common/logging/Logging.h"
#include "base/ResourceFile.h"
#include "base/VorLogger.h"
#include "interfaces/adminsoap/AdminTls.h"

#include <log4cxx/logger.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

const std::chrono::seconds SESSION_LIFETIME(30 * 60);
VOR_LOGGER(logger, "console.main")

int failure(const std::string& text) {
    std::cerr << "keloconsole: " << text << std::endl;
    LOG4CXX_ERROR(logger(), text);
    return 1;
}

// The port in WEBGUI_SERVICE_PORT: 1 to 65535, else 0.
int consolePort() {
    const char* text = std::getenv("WEBGUI_SERVICE_PORT");
    if (!text || !*text || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 5) return 0;
    const int port = std::atoi(text);
    return port <= 65535 ? port : 0;
}

std::string pidFile() {
    const char* home = std::getenv("KELO_HOME");
    return home && *home ? std::string(home) + "/work/console.pid" : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::cout << "Usage: keloconsole   (no arguments; the port comes from WEBGUI_SERVICE_PORT)" << std::endl;
        return 0;
    }
    // Said before logging is set up, so only on standard error.
    if (argc != 1) {
        std::cerr << "keloconsole: unknown argument " << argv[1]
                  << ": it takes no arguments; the port comes from WEBGUI_SERVICE_PORT." << std::endl;
        return 1;
    }
    initLogging("", "console", "");
    const int port = consolePort();
    if (port == 0) return failure("WEBGUI_SERVICE_PORT holds no port from 1 to 65535.");
    const std::string endpoint = console::directorEndpoint();
    if (endpoint.empty()) return failure("the director's administration address is not known.");

    // The stop signals are taken by one thread, which ends the serving;
    // every other thread has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const std::string address = console::consoleListenAddress(vor::resourceFilePath());
    if (address.empty()) return failure("the console's host in " + vor::resourceFilePath() + " does not resolve.");
    // Where the stack serves TLS (the certificate and key of its
    // administration setting), the console does too.
    const adminsoap::AdminTlsSettings tlsSettings = adminsoap::adminTlsSettings();
    console::ConsoleServer::Tls tls;
    if (adminsoap::servesTls(tlsSettings)) tls = {tlsSettings.certificate, tlsSettings.privateKey};

    console::DirectorClient director(endpoint);
    console::ConsoleServer server(director, SESSION_LIFETIME, tls);
    if (!server.problem().empty()) return failure("the console cannot serve https: " + server.problem() + ".");
    if (!server.bind(address, port))
        return failure("the port " + std::to_string(port) + " of " + address + " cannot be bound: " + std::strerror(errno));
    const std::string pids = pidFile();
    if (!pids.empty()) std::ofstream(pids) << getpid() << "\n";

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        LOG4CXX_INFO(logger(), "The web console stops on signal " << signal << ".");
        server.stop();
    });
    stopper.detach();
    const std::string scheme = tls.enabled() ? "https" : "http";
    LOG4CXX_INFO(logger(), "The web console serves " << scheme << " on " << address << " port " << port
                                                      << " with the director at " << endpoint << ".");
    std::cout << "The web console serves " << scheme << " on " << address << " port " << port << "." << std::endl;
    const bool served = server.serve();
    if (!pids.empty()) std::remove(pids.c_str());
    return served ? 0 : failure("serving ended with an error.");
}
