#include "CLI_R/keloconsole/ConsoleServer.h"

#include "CLI_R/keloconsole/ConsolePages.h"
#include "CLI_R/keloconsole/HostList.h"
#include "CLI_R/keloconsole/LiveCounts.h"
#include "base/VorLogger.h"
#include "common/net/TlsPolicy.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>

namespace console {

namespace {

VOR_LOGGER(serverLogger, "console.ConsoleServer")

const char* const COOKIE_NAME = "kelo_console";
const char* const HTML = "text/html; charset=utf-8";
// The tray panel's console log-on entry opens this address.
const char* const TRAY_LOGIN_PATH = "/kelogui/loginSoloAction.do";

std::string route(const std::string& page) { return std::string(BASE_PATH) + page; }

void redirect(httplib::Response& response, const std::string& to) {
    response.status = 303;
    response.set_header("Location", to);
}

// The value of the console's cookie in the request, or "".
std::string sessionCookie(const httplib::Request& request) {
    const std::string header = request.get_header_value("Cookie");
    const std::string key = std::string(COOKIE_NAME) + "=";
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos) end = header.size();
        size_t first = header.find_first_not_of(' ', start);
        if (first != std::string::npos && first < end && header.compare(first, key.size(), key) == 0)
            return header.substr(first + key.size(), end - first - key.size());
        start = end + 1;
    }
    return "";
}

std::string cookie(const std::string& value, long maxAgeSeconds, bool secure) {
    return std::string(COOKIE_NAME) + "=" + value + "; Path=" + BASE_PATH + "; Max-Age=" +
           std::to_string(maxAgeSeconds) + "; HttpOnly; SameSite=Lax" + (secure ? "; Secure" : "");
}

// The https server of the certificate and key, with the stack's TLS rules;
// problem says why it cannot serve.
httplib::Server* tlsServer(const ConsoleServer::Tls& tls, std::string& problem) {
    httplib::SSLServer* server = new httplib::SSLServer(tls.certificate.c_str(), tls.privateKey.c_str());
    if (!server->is_valid()) {
        problem = "the certificate " + tls.certificate + " or its key " + tls.privateKey + " cannot be used";
        return server;
    }
    if (!tlspolicy::restrictToForwardSecrecy(server->ssl_context())) {
        problem = "the TLS suites with forward secrecy cannot be set";
        return server;
    }
    const std::string validity = tlspolicy::certificateValidityProblem(server->ssl_context());
    if (!validity.empty()) problem = "the certificate " + tls.certificate + " " + validity;
    return server;
}

// A session number of the query: 1 to 4294967295, else 0.
uint32_t sessionNumber(const std::string& text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    return value <= 4294967295ull ? static_cast<uint32_t>(value) : 0;
}

void html(httplib::Response& response, const std::string& body, int status = 200) {
    response.status = status;
    response.set_content(body, HTML);
}

// No Content-Length, or every one the same decimal number.
bool hasOneContentLength(const httplib::Request& request) {
    const auto lengths = request.headers.equal_range("Content-Length");
    std::string first;
    for (auto it = lengths.first; it != lengths.second; ++it) {
        const std::string& value = it->second;
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return false;
        if (!first.empty() && value != first) return false;
        first = value;
    }
    return true;
}

}  // namespace

ConsoleServer::ConsoleServer(DirectorClient& director, std::chrono::seconds sessionLifetime, const Tls& tls)
    : director_(director),
      sessions_(sessionLifetime),
      secure_(tls.enabled()),
      server_(tls.enabled() ? tlsServer(tls, problem_) : new httplib::Server()) {
    server_->set_payload_max_length(MAX_BODY_BYTES);
    server_->set_read_timeout(IO_TIMEOUT_SECONDS, 0);
    server_->set_write_timeout(IO_TIMEOUT_SECONDS, 0);
    server_->set_keep_alive_timeout(IO_TIMEOUT_SECONDS);
    server_->new_task_queue = [] { return new httplib::ThreadPool(WORKERS); };
    server_->set_socket_options([this](socket_t socket) {
        httplib::default_socket_options(socket);
        listening_ = socket;
    });
    // Pages hold the stack's state and the user's session: never cached,
    // never framed, never sniffed into something else.
    server_->set_default_headers({{"Cache-Control", "no-store"},
                                 {"X-Content-Type-Options", "nosniff"},
                                 {"X-Frame-Options", "DENY"},
                                 {"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"}});
    addRoutes();
}

void ConsoleServer::addRoutes() {
    using httplib::Request;
    using httplib::Response;
    // The library takes the first Content-Length as it comes: two that
    // differ, or one that is not a number, would let a proxy in front and
    // this server read different requests from the same bytes (RFC 9112 6.3).
    server_->set_pre_routing_handler([](const Request& request, Response& response) {
        if (hasOneContentLength(request)) return httplib::Server::HandlerResponse::Unhandled;
        response.set_header("Connection", "close");
        html(response, errorPage(400, "The request's length is not one decimal number."), 400);
        return httplib::Server::HandlerResponse::Handled;
    });
    server_->Get(BASE_PATH, [this](const Request& q, Response& r) { showEntry(q, r); });
    server_->Get(route("/"), [this](const Request& q, Response& r) { showEntry(q, r); });
    server_->Get(route("/login"), [](const Request&, Response& r) { html(r, loginPage("")); });
    server_->Post(route("/login"), [this](const Request& q, Response& r) { logOn(q, r); });
    server_->Post(route("/logout"), [this](const Request& q, Response& r) { logOff(q, r); });
    server_->Get(route("/applications"), [this](const Request& q, Response& r) { showApplications(q, r); });
    server_->Get(route("/application"), [this](const Request& q, Response& r) { showSessions(q, r); });
    server_->Get(route("/session"), [this](const Request& q, Response& r) { showTasks(q, r); });
    server_->Get(route("/hosts"), [this](const Request& q, Response& r) { showHosts(q, r); });
    server_->Get(route("/style.css"), [](const Request&, Response& r) { r.set_content(styleSheet(), "text/css"); });
    server_->Get(TRAY_LOGIN_PATH, [](const Request&, Response& r) { redirect(r, route("/login")); });

    // Statuses of the library (404 unknown path, 413 too large, 400 bad
    // request, ...) and of the handlers get a page unless they wrote one.
    server_->set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& response) {
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const std::string message = response.status == 404   ? "There is no such page."
                                    : response.status == 413 ? "The request is too large."
                                                             : "The request could not be served.";
        html(response, errorPage(response.status, message), response.status);
        return httplib::Server::HandlerResponse::Handled;
    }));
    server_->set_exception_handler([](const Request& request, Response& response, std::exception_ptr failure) {
        std::string what = "unknown";
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        LOG4CXX_ERROR(serverLogger(), "The page " << request.path << " failed: " << what);
        html(response, errorPage(500, "The page could not be made."), 500);
    });
}

bool ConsoleServer::bind(const std::string& address, int port) {
    if (!problem_.empty() || !server_->bind_to_port(address, port)) return false;
    // The library listens with a queue of 5 connections: a burst that came
    // while the accepting thread waited for a processor overflowed it, and
    // a client's connection was dropped, to be tried again a second later.
    // The queue holds as many as there are workers.
    if (listening_ >= 0 && ::listen(listening_, static_cast<int>(WORKERS)) != 0)
        LOG4CXX_WARN(serverLogger(), "The console's listening queue stays short: " << std::strerror(errno));
    return true;
}

bool ConsoleServer::serve() {
    sampler_.start();
    const bool served = server_->listen_after_bind();
    sampler_.stop();
    return served;
}

bool ConsoleServer::requireSession(const httplib::Request& request, httplib::Response& response,
                                   ConsoleSessions::Session& session) {
    if (sessions_.find(sessionCookie(request), session)) return true;
    redirect(response, route("/login"));
    return false;
}

void ConsoleServer::showEntry(const httplib::Request& request, httplib::Response& response) {
    ConsoleSessions::Session session;
    if (sessions_.find(sessionCookie(request), session))
        redirect(response, route("/applications"));
    else
        html(response, loginPage(""));
}

void ConsoleServer::logOn(const httplib::Request& request, httplib::Response& response) {
    const std::string user = request.get_param_value("user");
    const std::string password = request.get_param_value("password");
    if (user.empty()) {
        html(response, loginPage("Give a user name."));
        return;
    }
    Identity identity;
    std::string error;
    const int lifetime = static_cast<int>(sessions_.lifetime().count());
    if (!director_.authenticate(user, password, lifetime, identity, error)) {
        html(response, loginPage("The log-on failed: " + error));
        return;
    }
    const std::string id = sessions_.open(user, identity);
    if (id.empty()) {
        html(response, loginPage("The log-on failed: no session could be made."));
        return;
    }
    response.set_header("Set-Cookie", cookie(id, lifetime, secure_));
    redirect(response, route("/applications"));
}

void ConsoleServer::logOff(const httplib::Request& request, httplib::Response& response) {
    sessions_.close(sessionCookie(request));
    response.set_header("Set-Cookie", cookie("", 0, secure_));
    redirect(response, route("/login"));
}

void ConsoleServer::showApplications(const httplib::Request& request, httplib::Response& response) {
    ConsoleSessions::Session session;
    if (!requireSession(request, response, session)) return;
    std::vector<ApplicationRow> rows;
    std::string error;
    if (director_.applications(session.identity, rows, error)) countInstances(director_, session.identity, rows, error);
    std::map<std::string, RateSeries> rates;
    const DoneRate::Clock::time_point now = DoneRate::Clock::now();
    for (const ApplicationRow& row : rows) {
        doneRate_.record(row.name, row.doneTasks, now);
        rates[row.name] = RateSeries{doneRate_.rates(row.name, now), doneRate_.coveredSeconds(row.name, now)};
    }
    html(response, applicationsPage(session.user, rows, rates, error));
}

void ConsoleServer::showSessions(const httplib::Request& request, httplib::Response& response) {
    ConsoleSessions::Session session;
    if (!requireSession(request, response, session)) return;
    const std::string application = request.get_param_value("name");
    std::vector<SessionRow> rows;
    std::string error;
    if (application.empty())
        error = "No application was named.";
    else
        director_.sessions(session.identity, application, rows, error);
    html(response, sessionsPage(session.user, application, rows, error));
}

void ConsoleServer::showTasks(const httplib::Request& request, httplib::Response& response) {
    ConsoleSessions::Session session;
    if (!requireSession(request, response, session)) return;
    const std::string application = request.get_param_value("application");
    const uint32_t number = sessionNumber(request.get_param_value("id"));
    std::vector<TaskRow> rows;
    std::string error;
    if (application.empty() || number == 0)
        error = "Name an application and a session number from 1 to 4294967295.";
    else
        director_.tasks(session.identity, application, number, rows, error);
    html(response, tasksPage(session.user, application, number, rows, error));
}

void ConsoleServer::showHosts(const httplib::Request& request, httplib::Response& response) {
    ConsoleSessions::Session session;
    if (!requireSession(request, response, session)) return;
    std::vector<ApplicationRow> applications;
    std::string error;
    std::map<std::string, InstanceCounts> instances;
    if (director_.applications(session.identity, applications, error))
        instances = countInstances(director_, session.identity, applications, error);
    html(response, hostsPage(session.user, stackHosts(applications, instances), error));
}

}  // namespace console
