#ifndef PLATFORM_CONSOLE_CONSOLESERVER_H
#define PLATFORM_CONSOLE_CONSOLESERVER_H

#include "CLI_R/keloconsole/ConsoleSessions.h"
#include "CLI_R/keloconsole/DirectorClient.h"
#include "CLI_R/keloconsole/DoneRate.h"
#include "CLI_R/keloconsole/DoneSampler.h"

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

namespace console {

// The web console's HTTP side under "/corvane": the log-on form, the
// read-only pages built from the director's answers, the style sheet, the
// manager's probe and the tray panel's log-on address. Unknown paths answer
// 404, requests above the size limit 413, a Content-Length that is not one
// decimal number (or two that differ) 400; a failing handler answers 500 and
// the server goes on. A client that is slow to send or to read holds one of
// many workers for a few seconds at most.
class ConsoleServer {
public:
    // Request bodies above this many bytes are refused (a log-on form is far smaller).
    static const size_t MAX_BODY_BYTES = 16 * 1024;
    // Seconds a read or write of a connection may wait, and an idle
    // kept-alive connection may stay.
    static const int IO_TIMEOUT_SECONDS = 3;
    // Each connection has a worker while it is open: enough that hundreds of
    // slow ones leave workers for the others.
    static const size_t WORKERS = 512;

    // With a certificate and its key the console serves only https, and its
    // cookie is sent back over https only.
    struct Tls {
        std::string certificate;
        std::string privateKey;
        bool enabled() const { return !certificate.empty() && !privateKey.empty(); }
    };

    ConsoleServer(DirectorClient& director, std::chrono::seconds sessionLifetime, const Tls& tls = Tls());

    // Why the server cannot serve (a certificate or key that cannot be used), or "".
    const std::string& problem() const { return problem_; }

    // Binds the address and port: false when that fails.
    bool bind(const std::string& address, int port);
    // Serves until stop(), the done counts sampled meanwhile; false when
    // serving failed.
    bool serve();
    void stop() { server_->stop(); }

private:
    void addRoutes();
    // The logged-on session of the request's cookie, or a redirect to the
    // log-on page (false).
    bool requireSession(const httplib::Request& request, httplib::Response& response,
                        ConsoleSessions::Session& session);
    void logOn(const httplib::Request& request, httplib::Response& response);
    void logOff(const httplib::Request& request, httplib::Response& response);
    void showApplications(const httplib::Request& request, httplib::Response& response);
    void showSessions(const httplib::Request& request, httplib::Response& response);
    void showTasks(const httplib::Request& request, httplib::Response& response);
    void showHosts(const httplib::Request& request, httplib::Response& response);
    void showEntry(const httplib::Request& request, httplib::Response& response);

    DirectorClient& director_;
    ConsoleSessions sessions_;
    // Every look at the applications page and the sampler's, for its charts.
    DoneRate doneRate_;
    DoneSampler sampler_{director_, sessions_, doneRate_};
    bool secure_ = false;
    // Before the server, which its making may set.
    std::string problem_;
    std::unique_ptr<httplib::Server> server_;
    // The listening socket, once bound (-1 before).
    int listening_ = -1;
};

}  // namespace console

#endif
