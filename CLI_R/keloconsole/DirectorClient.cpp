/*
 * Turns each question of the console into one or more SOAP requests to the director and copies the
 * answers into plain row structures. A log-on makes a first token from the password, sends it, and
 * puts the credential from the answer's header into the security client. Later calls ask that
 * client for a new token per request and send it through an AdminCall, which owns the SOAP context
 * for that one exchange. Calls into the security library share one mutex, which is released before
 * the network is used.
 */
#include "CLI_R/keloconsole/DirectorClient.h"

#include "CLI_R/keloconsole/LiveCounts.h"

#include "interfaces/adminsoap/AdminSoap.h"
#include "interfaces/adminsoap/AdminTls.h"
#include "CLI_R/common/CliConnectManager.h"
#include "common/memory/VorData.h"
#include "security/VorSecurityClient.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

namespace console {

const char* const WAITING_FOR_SLOT_STATE = "Resource Requested";

namespace {

VOR_LOGGER(directorLogger, "console.DirectorClient")

// A director that takes the connection but never answers must not hold a
// page (and its worker thread) for ever.
const int CONNECT_TIMEOUT_SECONDS = 10;
// Bounds each single wait on the socket, not the whole exchange, so an answer that keeps trickling
// in can take longer than this.
const int ANSWER_TIMEOUT_SECONDS = 30;

// An element missing from a SOAP answer arrives as a null pointer, and building a std::string from
// null is undefined. The copy also lets the text outlive the SOAP context it came from.
std::string text(const char* value) { return value ? value : ""; }

// One administration request: a fresh SOAP context whose security header
// carries the token.
class AdminCall {
public:
    AdminCall(const std::string& endpoint, const std::string& token) : endpoint_(endpoint) {
        soap_init2(&soap_, SOAP_C_UTFSTRING, SOAP_C_UTFSTRING);
        soap_.connect_timeout = CONNECT_TIMEOUT_SECONDS;
        soap_.recv_timeout = ANSWER_TIMEOUT_SECONDS;
        soap_.send_timeout = ANSWER_TIMEOUT_SECONDS;
        // Runs before the call, and a failure here is only recorded in tlsFailure_: refused() and
        // failure() look at that text first, whatever error code the call itself leaves. The match
        // is on the first eight characters and is case-sensitive.
        if (endpoint_.compare(0, 8, "https://") == 0) adminsoap::prepareAdminTlsClient(&soap_, tlsFailure_);
        security_.userNameToken = token;
        header_.wsse__Security = &security_;
        // The context holds plain pointers into this object's own header_ and security_, which is
        // why the class cannot be copied and must outlive the call.
        soap_.header = &header_;
    }
    ~AdminCall() {
        // header_ is a member and not the context's to free, so the link is cut before cleanup.
        // The order then matters: C++ objects of the answer, its remaining data, and last the
        // context itself. Pointers from an answer are dead after this.
        soap_.header = nullptr;
        soap_destroy(&soap_);
        soap_end(&soap_);
        soap_done(&soap_);
    }
    AdminCall(const AdminCall&) = delete;
    AdminCall& operator=(const AdminCall&) = delete;

    struct soap* soap() { return &soap_; }
    const char* endpoint() const { return endpoint_.c_str(); }

    // The credential of the answer's security header, or "".
    std::string answerCredential() const {
        // After a successful call this pointer leads to the header read from the answer. It is
        // returned as a copy because that header goes away with the context.
        const SOAP_ENV__Header* answer = soap_.header;
        return answer && answer->wsse__Security ? answer->wsse__Security->credential : std::string();
    }

    // Whether the director answered with a refusal (rather than not at all).
    bool refused() const {
        return tlsFailure_.empty() &&
               (soap_.error == SOAP_CLI_FAULT || soap_.error == SOAP_SVR_FAULT || soap_.error == SOAP_FAULT);
    }

    // Why the call failed: the director's fault text after its number, or
    // that the service could not be reached.
    std::string failure() {
        // Checked from the most specific cause to the most general: TLS setup, TLS connection, no
        // answer, and only then the text of a fault.
        if (!tlsFailure_.empty()) return "No TLS connection to the director can be made: " + tlsFailure_;
        if (soap_.error == SOAP_SSL_ERROR)
            return "The TLS connection to the director's administration service at " + endpoint_ + " failed.";
        if (soap_.error == SOAP_TCP_ERROR || soap_.error == SOAP_EOF)
            return "The director's administration service at " + endpoint_ + " does not answer.";
        const char** fault = soap_faultstring(&soap_);
        std::string reason = fault && *fault ? *fault : "";
        // Cuts up to and including the first colon; later colons stay. "1234:No such application:
        // x" becomes "No such application: x", and a text without a colon is kept whole.
        const size_t colon = reason.find(':');
        if (colon != std::string::npos) reason = reason.substr(colon + 1);
        const char** detail = soap_faultdetail(&soap_);
        // authenticate() searches for this same " : " to separate the reason from the refusal, so
        // the two must change together.
        if (detail && *detail && **detail) reason += std::string(" : ") + *detail;
        if (reason.empty()) reason = "The director refused the request (SOAP error " + std::to_string(soap_.error) + ").";
        return reason;
    }

private:
    const std::string endpoint_;
    std::string tlsFailure_;
    struct soap soap_;
    SOAP_ENV__Header header_{};
    wsse__security security_;
};

// The generated calls take char* for text they only send. The pointer is valid only while the
// string lives unchanged, so the string must last until the call returns.
char* mutableText(const std::string& value) { return const_cast<char*>(value.c_str()); }

// A user name as typed into the form, fit for one log line: control
// characters become '?', so no name can forge a line of its own.
std::string loggable(const std::string& user) {
    std::string out = user.substr(0, 256);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

ApplicationRow applicationRow(const kelo__AppAttribute& record) {
    ApplicationRow row;
    row.name = text(record.appName);
    row.state = text(record.state);
    // Without a positive process id both fields stay empty; with host "n1" and id 412 the manager
    // reads "n1:412".
    if (record.orkPid > 0) {
        row.sessionManagerHost = text(record.orkHost);
        row.sessionManager = row.sessionManagerHost + ":" + std::to_string(record.orkPid);
    }
    row.orkState = text(record.orkState);
    const kelo__AppAttrDetail& detail = record.detail;
    row.openSessions = detail.openSession;
    row.closedSessions = detail.closeSession;
    row.runningTasks = detail.totalRunningTask;
    row.pendingTasks = detail.totalPendingTask;
    row.doneTasks = detail.totalDoneTask;
    row.failedTasks = detail.totalErrorTask;
    return row;
}

}  // namespace

bool DirectorClient::authenticate(const std::string& user, const std::string& password, int ttlSeconds,
                                  Identity& identity, std::string& error) {
    // The client context is closed with the last holder of the identity.
    Identity client(new VorSecurityClient(user, password, std::to_string(ttlSeconds)), [](VorSecurityClient* done) {
        done->finalizeClient();
        delete done;
    });
    std::string token;
    {
        // Held for the library calls only. Keeping it across the request below would make every
        // other user's token wait for this log-on's answer.
        std::lock_guard<std::mutex> guard(securityLock_);
        if (client->initialize(false) < 0 || client->start(token) < 0 || token.empty()) {
            error = "The security library could not make a log-on token.";
            return false;
        }
    }
    AdminCall call(endpoint_, token);
    kelo__lumAuthenticateResponse response{};
    if (soap_call_kelo__lumAuthenticate(call.soap(), call.endpoint(), "", &response) != SOAP_OK) {
        // A refused token leaves the director no user name: its text names the
        // console's own connection instead, so the user given here is named.
        // Its text is the refusal's and then, after " : ", the security library's reason.
        const std::string said = call.failure();
        LOG4CXX_INFO(directorLogger(), "A log-on of the user " << loggable(user) << " was refused: " << said);
        // For "refused : bad password" the separator is found at 7, and the text from 10 on gives
        // "the user ann could not be authenticated: bad password". When the director did not
        // refuse, the user is not to blame and the connection failure is passed on as it is.
        const size_t reason = said.find(" : ");
        error = !call.refused() ? said
                                : "the user " + user + " could not be authenticated" +
                                      (reason == std::string::npos ? "." : ": " + said.substr(reason + 3));
        return false;
    }
    const std::string credential = call.answerCredential();
    {
        std::lock_guard<std::mutex> guard(securityLock_);
        // From here on the tokens come from the credential: the password is
        // not kept, and the library's question for it gets an empty answer.
        client->password.clear();
        client->userName.clear();
        if (credential.empty() ||
            client->takeCredential(VorData(credential.data(), static_cast<uint32_t>(credential.size()))) < 0) {
            error = "The director accepted the log-on but gave no usable credential.";
            return false;
        }
    }
    LOG4CXX_INFO(directorLogger(), "The user " << loggable(user) << " logged on.");
    // Set only here, so a failed log-on leaves the caller's identity as it was; the local client
    // is then finalized and deleted on return.
    identity = client;
    return true;
}

std::string DirectorClient::tokenOf(const Identity& identity) {
    std::string token;
    std::lock_guard<std::mutex> guard(securityLock_);
    // An empty identity or a failed start both give "", and the request is still sent with that
    // empty token, leaving the director to answer it.
    if (!identity || identity->start(token) < 0) token.clear();
    return token;
}

bool DirectorClient::applications(const Identity& identity, std::vector<ApplicationRow>& rows,
                                  std::string& error) {
    // The first listing goes into its own vector because it supplies only the names and states for
    // the second pass. Three applications, one of them disabled, cost three requests: one list and
    // two detailed views.
    std::vector<ApplicationRow> listed;
    {
        AdminCall call(endpoint_, tokenOf(identity));
        kelo__lumViewAppResponse response{};
        const std::string none;
        if (soap_call_kelo__lumViewApp(call.soap(), call.endpoint(), "", mutableText(none), mutableText(none),
                                       mutableText(none), false, &response) != SOAP_OK) {
            error = call.failure();
            return false;
        }
        const kelo__AppAttributeVector* records = response.appAttrVector;
        for (int i = 0; records && i < records->__size; ++i) listed.push_back(applicationRow(records->__ptr[i]));
    }
    // The counts come only with one application's detailed view, which the
    // director refuses for a disabled application: that one keeps its row
    // of the list.
    for (const ApplicationRow& row : listed) {
        if (row.state == "disabled") {
            rows.push_back(row);
            continue;
        }
        AdminCall call(endpoint_, tokenOf(identity));
        kelo__lumViewAppResponse response{};
        const std::string none;
        if (soap_call_kelo__lumViewApp(call.soap(), call.endpoint(), "", mutableText(row.name), mutableText(none),
                                       mutableText(none), true, &response) != SOAP_OK) {
            // Rows of the applications already handled remain in the caller's vector, so on false
            // its content is incomplete.
            error = call.failure();
            return false;
        }
        const kelo__AppAttributeVector* records = response.appAttrVector;
        // An application whose detailed view comes back without records gets no row at all.
        for (int i = 0; records && i < records->__size; ++i) rows.push_back(applicationRow(records->__ptr[i]));
    }
    return true;
}

bool DirectorClient::sessions(const Identity& identity, const std::string& application,
                              std::vector<SessionRow>& rows, std::string& error) {
    AdminCall call(endpoint_, tokenOf(identity));
    kelo__lumViewSessionResponse response{};
    const std::string allStates;
    if (soap_call_kelo__lumViewSession(call.soap(), call.endpoint(), "", mutableText(application), 0,
                                       mutableText(allStates), -1, &response) != SOAP_OK) {
        error = call.failure();
        return false;
    }
    const kelo__SessionAttributeVector* records = response.sessionAttrVector;
    for (int i = 0; records && i < records->__size; ++i) {
        const kelo__SessionAttribute& record = records->__ptr[i];
        SessionRow row;
        row.id = record.sessionId;
        row.name = text(record.sessionName);
        row.state = text(record.state);
        row.user = text(record.userName);
        row.priority = record.priority;
        row.doneTasks = record.doneTasks;
        row.runningTasks = record.runTasks;
        row.pendingTasks = record.pendTasks;
        row.failedTasks = record.errTasks;
        // Zero or less becomes 0; cast directly, -1 would become 4294967295.
        row.instances = static_cast<uint32_t>(record.numInstances > 0 ? record.numInstances : 0);
        // Keeps "the director named no hosts" apart from a host list that is merely empty.
        row.hostsKnown = record.instanceHosts != nullptr;
        if (row.hostsKnown) row.instancesByHost = instancesByHost(record.instanceHosts);
        rows.push_back(row);
    }
    return true;
}

bool DirectorClient::tasks(const Identity& identity, const std::string& application, uint32_t session,
                           std::vector<TaskRow>& rows, std::string& error) {
    return tasksIn(identity, application, session, "", rows, error);
}

bool DirectorClient::runningTasks(const Identity& identity, const std::string& application, uint32_t session,
                                  std::vector<TaskRow>& rows, std::string& error) {
    // The director applies the filter, so tasks that do not run are never transferred. The inner
    // quotes are part of the expression.
    return tasksIn(identity, application, session, "(state=\"running\")", rows, error);
}

bool DirectorClient::tasksIn(const Identity& identity, const std::string& application, uint32_t session,
                             const std::string& filter, std::vector<TaskRow>& rows, std::string& error) {
    AdminCall call(endpoint_, tokenOf(identity));
    kelo__lumViewTaskResponse response{};
    if (soap_call_kelo__lumViewTask(call.soap(), call.endpoint(), "", mutableText(application), session, 0,
                                    mutableText(filter), -1, &response) != SOAP_OK) {
        error = call.failure();
        return false;
    }
    const kelo__TaskAttributeVector* records = response.taskAttrVector;
    for (int i = 0; records && i < records->__size; ++i) {
        const kelo__TaskAttribute& record = records->__ptr[i];
        TaskRow row;
        row.id = record.taskId;
        row.state = text(record.state);
        row.host = text(record.runHost);
        row.submitTime = record.submitTime;
        row.startTime = record.startTime;
        row.endTime = record.endTime;
        row.lastError = text(record.lastFailureReason);
        rows.push_back(row);
    }
    return true;
}

std::string directorEndpoint() {
    std::string endpoint;
    try {
        // Fills the endpoint through its argument. Any exception ends here as an empty result,
        // cleared in case the text was already partly set, so callers test for empty instead of
        // catching.
        CliConnectManager::instance()->init(endpoint);
    } catch (...) {
        LOG4CXX_ERROR(directorLogger(), "The director's administration address is not known.");
        endpoint.clear();
    }
    return endpoint;
}

}  // namespace console
