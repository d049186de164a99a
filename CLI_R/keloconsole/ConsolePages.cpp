#include "CLI_R/keloconsole/ConsolePages.h"

#include "CLI_R/keloconsole/Charts.h"
#include "CLI_R/keloconsole/HtmlText.h"

#include <ctime>
#include <sstream>

namespace console {

const char* const BASE_PATH = "/corvane";

namespace {

const int REFRESH_SECONDS = 5;

std::string path(const std::string& page) { return std::string(BASE_PATH) + page; }

std::string document(const std::string& title, const std::string& body, bool refreshing) {
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
    if (refreshing) out << "<meta http-equiv=\"refresh\" content=\"" << REFRESH_SECONDS << "\">";
    out << "<title>" << escapeHtml(title) << " - Kelo console</title>"
        << "<link rel=\"stylesheet\" href=\"" << path("/style.css") << "\"></head>\n<body>" << body
        << "</body></html>\n";
    return out.str();
}

// The navigation bar of a logged-on user, with the log-off button.
std::string navigation(const std::string& user) {
    std::ostringstream out;
    out << "<nav><span class=\"brand\">Kelo console</span>"
        << "<a href=\"" << path("/applications") << "\">Applications</a>"
        << "<a href=\"" << path("/hosts") << "\">Hosts</a>"
        << "<form method=\"post\" action=\"" << path("/logout") << "\"><span class=\"user\">" << escapeHtml(user)
        << "</span><button type=\"submit\">Log off</button></form></nav>\n";
    return out.str();
}

std::string errorLine(const std::string& error) {
    return error.empty() ? "" : "<p class=\"error\">" + escapeHtml(error) + "</p>\n";
}

std::string cell(const std::string& text) { return "<td>" + escapeHtml(text) + "</td>"; }
std::string cell(int64_t number) { return "<td class=\"number\">" + std::to_string(number) + "</td>"; }
std::string link(const std::string& href, const std::string& text) {
    return "<td><a href=\"" + escapeHtml(href) + "\">" + escapeHtml(text) + "</a></td>";
}

std::string header(std::initializer_list<const char*> names) {
    std::string out = "<table><thead><tr>";
    for (const char* name : names) out += std::string("<th>") + name + "</th>";
    return out + "</tr></thead><tbody>\n";
}

std::string timeText(int32_t seconds) {
    if (seconds <= 0) return "";
    const std::time_t value = seconds;
    std::tm local{};
    localtime_r(&value, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string page(const std::string& user, const std::string& title, const std::string& heading,
                 const std::string& error, const std::string& table) {
    return document(title, navigation(user) + "<main><h1>" + heading + "</h1>\n" + errorLine(error) + table + "</main>",
                    true);
}

}  // namespace

std::string loginPage(const std::string& message) {
    std::ostringstream body;
    body << "<main class=\"login\"><h1>Kelo console</h1>\n" << errorLine(message)
         << "<form method=\"post\" action=\"" << path("/login") << "\">"
         << "<label>User name <input name=\"user\" autocomplete=\"username\" required autofocus></label>"
         << "<label>Password <input name=\"password\" type=\"password\" autocomplete=\"current-password\"></label>"
         << "<button type=\"submit\">Log on</button></form></main>";
    return document("Log on", body.str(), false);
}

std::string applicationsPage(const std::string& user, const std::vector<ApplicationRow>& rows,
                             const std::map<std::string, RateSeries>& rates, const std::string& error) {
    std::string table = header({"Application", "State", "Session manager", "Instances", "Open sessions",
                                "Closed sessions", "Running tasks", "Pending tasks", "Done tasks", "Failed tasks",
                                "Tasks done per second"});
    const double span = static_cast<double>(DoneRate::SPAN.count());
    for (const ApplicationRow& row : rows) {
        const auto points = rates.find(row.name);
        table += "<tr>" + link(path("/application?name=") + escapeQueryValue(row.name), row.name) + cell(row.state) +
                 (row.waitsForSlot() ? "<td class=\"waiting\">waiting for a session-manager slot</td>"
                                     : cell(row.sessionManager)) +
                 cell(row.instances) + cell(row.openSessions) + cell(row.closedSessions) + cell(row.runningTasks) +
                 cell(row.pendingTasks) + cell(row.doneTasks) + cell(row.failedTasks) + "<td>" +
                 rateChart(points == rates.end() ? RateSeries() : points->second, span) + "</td></tr>\n";
    }
    if (rows.empty() && error.empty()) table += "<tr><td colspan=\"11\">No application is registered.</td></tr>";
    return page(user, "Applications", "Applications", error, table + "</tbody></table>");
}

std::string sessionsPage(const std::string& user, const std::string& application,
                         const std::vector<SessionRow>& rows, const std::string& error) {
    std::string table = header({"Session", "Name", "State", "User", "Priority", "Instances", "Done", "Running",
                                "Pending", "Failed", "Progress"});
    for (const SessionRow& row : rows)
        table += "<tr>" +
                 link(path("/session?application=") + escapeQueryValue(application) + "&id=" + std::to_string(row.id),
                      std::to_string(row.id)) +
                 cell(row.name) + cell(row.state) + cell(row.user) + cell(row.priority) + cell(row.instances) +
                 cell(row.doneTasks) + cell(row.runningTasks) + cell(row.pendingTasks) + cell(row.failedTasks) +
                 "<td>" + (row.isOpen() ? progressBar(row) : std::string()) + "</td></tr>\n";
    if (rows.empty() && error.empty()) table += "<tr><td colspan=\"11\">The application has no session.</td></tr>";
    return page(user, "Sessions of " + application, "Sessions of " + escapeHtml(application), error,
                table + "</tbody></table>");
}

std::string tasksPage(const std::string& user, const std::string& application, uint32_t session,
                      const std::vector<TaskRow>& rows, const std::string& error) {
    std::string table = header({"Task", "State", "Host", "Submitted", "Started", "Ended", "Last error"});
    for (const TaskRow& row : rows)
        table += "<tr>" + cell(row.id) + cell(row.state) + cell(row.host) + cell(timeText(row.submitTime)) +
                 cell(timeText(row.startTime)) + cell(timeText(row.endTime)) + cell(row.lastError) + "</tr>\n";
    if (rows.empty() && error.empty()) table += "<tr><td colspan=\"7\">The session has no task.</td></tr>";
    const std::string title = "Tasks of session " + std::to_string(session) + " of " + application;
    const std::string back = "<p><a href=\"" + escapeHtml(path("/application?name=") + escapeQueryValue(application)) +
                             "\">Sessions of " + escapeHtml(application) + "</a></p>\n";
    return page(user, title, escapeHtml(title), error, back + table + "</tbody></table>");
}

std::string hostsPage(const std::string& user, const std::vector<HostRow>& rows, const std::string& error) {
    std::string table =
        "<table><thead><tr><th rowspan=\"2\">Host</th><th rowspan=\"2\">State</th><th rowspan=\"2\">Type</th>"
        "<th colspan=\"3\">Session-manager slots</th><th colspan=\"3\">Instance-manager slots</th>"
        "<th colspan=\"2\">Service instances</th></tr>"
        "<tr><th>Given</th><th>In use</th><th>Free</th><th>Given</th><th>In use</th><th>Free</th><th>Busy</th>"
        "<th>Idle</th></tr></thead><tbody>\n";
    const auto free = [](int32_t given, int32_t inUse) { return given > inUse ? given - inUse : 0; };
    for (const HostRow& row : rows)
        table += "<tr>" + cell(row.name) + cell(row.reason.empty() ? row.state : row.state + ": " + row.reason) +
                 cell(row.type) + cell(row.sessionManagerSlots) + cell(row.sessionManagersRunning) +
                 cell(free(row.sessionManagerSlots, row.sessionManagersRunning)) + cell(row.instanceSlots) +
                 cell(row.instancesInUse()) + cell(free(row.instanceSlots, row.instancesInUse())) +
                 cell(row.instances.busy) + cell(row.instances.idle) + "</tr>\n";
    if (rows.empty() && error.empty()) table += "<tr><td colspan=\"11\">The stack has no host.</td></tr>";
    return page(user, "Hosts", "Hosts", error,
                table + "</tbody></table>\n<p class=\"note\">In use: the session managers running on the host, "
                        "and the service instances its sessions hold there, live from the session managers: busy "
                        "ones run a task, idle ones are held by an open session with nothing to do.</p>");
}

std::string errorPage(int status, const std::string& message) {
    return document(std::to_string(status),
                    "<main><h1>" + std::to_string(status) + "</h1>\n" + errorLine(message) + "<p><a href=\"" +
                        path("/applications") + "\">Applications</a></p></main>",
                    false);
}

const std::string& styleSheet() {
    static const std::string sheet =
        "body{margin:0;font-family:sans-serif;background:#f4f5f7;color:#222}\n"
        "nav{display:flex;align-items:center;gap:1.2em;padding:.6em 1.2em;background:#23395d;color:#fff}\n"
        "nav a{color:#fff;text-decoration:none}nav a:hover{text-decoration:underline}\n"
        "nav .brand{font-weight:bold;margin-right:1em}nav form{margin-left:auto;display:flex;gap:.6em}\n"
        "main{padding:1em 1.2em}h1{font-size:1.3em}\n"
        "table{border-collapse:collapse;background:#fff;min-width:50%}\n"
        "th,td{border:1px solid #ccd;padding:.3em .6em;text-align:left}th{background:#e4e8f0}\n"
        "td.number{text-align:right}.error{color:#a00;font-weight:bold}\n"
        ".login form{display:flex;flex-direction:column;gap:.6em;max-width:20em}\n"
        ".login label{display:flex;flex-direction:column}\n"
        "td.waiting{color:#8a5a00;font-style:italic}.note{color:#555;font-size:.9em}\n"
        "svg.progress rect.empty{fill:#e4e8f0}svg.progress rect.done{fill:#3a8f3a}\n"
        "svg.progress rect.failed{fill:#c0392b}svg.progress rect.running{fill:#2f6fbf}\n"
        "svg.progress rect.pending{fill:#b8bfcc}svg.chart{background:#fafbfc}\n"
        "svg.chart line.axis{stroke:#ccd}svg.chart polyline.rate{fill:none;stroke:#2f6fbf;stroke-width:1.5}\n"
        "svg.chart text{font-size:9px;fill:#555}\n";
    return sheet;
}

}  // namespace console
