#ifndef SERVERS_LUM_TESTS_SESSIONADMINSTACK_H
#define SERVERS_LUM_TESTS_SESSIONADMINSTACK_H

#include "servers/lum/tests/admin/AdminCommandStack.h"
#include "testing/XmlEscaped.h"

#include <map>
#include <string>
#include <vector>

// The administration stack for the view and session-control commands: the
// director with its session history served from files (records/queries in
// the history folder), and a user "u1" holding only a level-3 role on
// consumer /X (enough to view applications and sessions and to control
// sessions, not to see other users' sessions).
namespace lum_test {

class SessionAdminStack : public AdminCommandStack {
protected:
    void SetUp() override;
    // lum_file_history, the director whose history queries read files.
    std::string program() const override;
    void startDirector();

    // The history the querier hands out from now on, one record a line.
    void setHistory(const std::vector<std::string>& records);
    // The task history, the same way.
    void setTaskHistory(const std::vector<std::string>& records);
    // The query texts of the queriers made so far.
    std::vector<std::string> historyQueries() const;

    // The fields of the session manager's "args <method>" line of that index
    // (0: the first such line), waiting for it; empty when none came.
    static std::map<std::string, std::string> argsOf(testing_util::TestOrkProcess& ork, const std::string& method,
                                                     size_t index = 0);
    // How many requests of the method the session manager received.
    static size_t received(testing_util::TestOrkProcess& ork, const std::string& method);

    static std::string viewAppBody(const std::string& name, const std::string& consumer, const std::string& filter,
                                   bool detail);
    static std::string viewSessionBody(const std::string& name, unsigned sessionId, const std::string& filter,
                                       int maxCap);
    static std::string viewTaskBody(const std::string& name, unsigned sessionId, unsigned taskId,
                                    const std::string& filter, int maxCap);
    static std::string terminateTaskBody(const std::string& name, unsigned sessionId,
                                         const std::vector<unsigned>& taskIds, const std::string& comment,
                                         const std::string& filter);
    // terminate, stop or resume (comment) and mod (the last text is modStr).
    static std::string controlBody(const std::string& operation, const std::string& name, unsigned sessionId,
                                   const std::string& text, const std::string& filter);

    std::string historyFolder = stack.file("history");
};

std::string faultOf(const std::string& answer);
// The text of every <tag>...</tag> in the answer, in order.
std::vector<std::string> elementTexts(const std::string& answer, const std::string& tag);
std::string decodeBase64(const std::string& text);

}  // namespace lum_test

#endif
