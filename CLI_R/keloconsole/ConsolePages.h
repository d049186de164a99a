#ifndef PLATFORM_CONSOLE_CONSOLEPAGES_H
#define PLATFORM_CONSOLE_CONSOLEPAGES_H

#include "CLI_R/keloconsole/DirectorRecords.h"
#include "CLI_R/keloconsole/DoneRate.h"

#include <map>
#include <string>
#include <vector>

namespace console {

// The console's pages as whole HTML documents. Every text that comes from
// the stack or from the request is escaped here; `error`, when not empty,
// is shown above the (then empty) table. The data pages reload themselves
// every few seconds.
extern const char* const BASE_PATH;  // "/corvane"

std::string loginPage(const std::string& message);
// The applications with the rates of each (by name) drawn as a chart.
std::string applicationsPage(const std::string& user, const std::vector<ApplicationRow>& rows,
                             const std::map<std::string, RateSeries>& rates, const std::string& error);
std::string sessionsPage(const std::string& user, const std::string& application,
                         const std::vector<SessionRow>& rows, const std::string& error);
std::string tasksPage(const std::string& user, const std::string& application, uint32_t session,
                      const std::vector<TaskRow>& rows, const std::string& error);
std::string hostsPage(const std::string& user, const std::vector<HostRow>& rows, const std::string& error);
std::string errorPage(int status, const std::string& message);
const std::string& styleSheet();

}  // namespace console

#endif
