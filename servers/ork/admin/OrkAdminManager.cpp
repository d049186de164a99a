// The administration queries: the application's figures and the XML
// records of the sessions and tasks a query selects.
#include "servers/ork/admin/OrkAdminManager.h"

#include "servers/ork/arm/ARMManager.h"
#include "interfaces/director/AppOutput.h"
#include "servers/ork/admin/OrkAdminSupport.h"
#include "servers/ork/history/HistoryManager.h"
#include "base/TextUtil.h"
#include "common/text/VorStringBuilder.h"
#include "common/xml/VorXmlUtil.h"

#include <chrono>
#include <memory>
#include <new>
#include <string>

using adminmgr::FilterHolder;
using adminmgr::logger;
using adminmgr::rethrowLast;

namespace {

// Builder room per record, reserved once per answer.
const uint32_t SESSION_RECORD_BYTES = 1000;
const uint32_t TASK_RECORD_BYTES = 415;

// One record: "<item>", a line feed, one tab-indented element per line,
// then "</item>" with no line end.
class RecordWriter {
public:
    // Keeps a reference, so the builder has to outlive the writer.
    explicit RecordWriter(VorStringBuilder& builder) : builder_(builder) {}

    void open() { text("<item>\n"); }
    void close() { text("</item>"); }
    // Writes the value unchanged: "state" with "open" becomes a tab, <state>open</state> and a
    // line feed. Text that may hold markup characters such as & or < has to come through escaped()
    // instead, or the record is no longer well-formed XML.
    void element(const char* name, const ACE_CString& value) {
        text("\t<");
        text(name);
        text(">");
        builder_.append(value.c_str(), static_cast<uint32_t>(value.length()));
        text("</");
        text(name);
        text(">\n");
    }
    // Taken by value because the escape rewrites the string in place; the caller's record keeps
    // its plain text.
    void escaped(const char* name, ACE_CString value) {
        VorXmlUtil::escape(value);
        element(name, value);
    }
    template <class Number>
    void number(const char* name, Number value) {
        // The string made by to_string() lives until the end of this statement, so its pointer
        // stays valid for the whole element() call.
        element(name, std::to_string(value).c_str());
    }
    void flag(const char* name, bool value) { element(name, value ? "true" : "false"); }

private:
    void text(const char* bytes) { builder_.append(bytes, static_cast<uint32_t>(std::strlen(bytes))); }

    VorStringBuilder& builder_;
};

// Moves the finished text out and replaces what xml held. The builder gives up its buffer, which
// is freed here after the copy; a null buffer yields an empty string.
void takeContent(const VorStringBuilder& builder, ACE_CString& xml) {
    std::unique_ptr<char[]> content(builder.detach());
    xml = content ? content.get() : "";
}

// The application's resource manager; false (nothing to answer) when the
// process does not serve the application.
bool servedArm(const ACE_CString& applicationName, Ref<IARM>& arm) {
    // Tells two failures apart: an application this process does not serve is an ordinary false,
    // while other errors are thrown.
    if (ARMManager::instance()->getARM(applicationName, arm) >= 0) return true;
    IVorErrorInfo* error = vor::takeLastError();
    // Both sides are masked to their low 24 bits, so codes that differ only in the top byte count
    // as the same error.
    if (error && (error->getCode() & 0xffffff) == (ARM_NOT_FOUND & 0xffffff)) {
        delete error;
        LOG4CXX_TRACE(logger(), " No arm created for the app <" << applicationName.c_str() << ">");
        return false;
    }
    // The error was taken off above, so it is put back for rethrowLast() to find. That call must
    // not return, as there is no value to return after it.
    vor::setLastError(error);
    rethrowLast(log4cxx::Level::getDebug());
}

}  // namespace

OrkAdminManager* OrkAdminManager::instance() {
    // A function-local static is made once even when threads race to it;
    // never destroyed, as messaging threads may ask until the process ends.
    static OrkAdminManager* const manager = new OrkAdminManager();
    return manager;
}

// Reads the flag without m_lock, which the atomic load allows. A request that has passed this test
// is not stopped by a shutdown announced afterwards.
void OrkAdminManager::shuttingDownTest() const {
    if (m_shuttingDown.load()) vor::throwError(ADMIN_SHUTTING_DOWN, "", VOR_LOCATION);
}

// Returns what follows the first upper-case WHERE, the 5 being that word's length: "SELECT * WHERE
// a = 1" gives " a = 1". A lower-case "where" is not found and gives an empty string, which
// callers treat as no condition.
ACE_CString OrkAdminManager::getWhereClause(const ACE_CString& query) {
    const ACE_CString::size_type at = query.find("WHERE");
    if (at == ACE_CString::npos) return "";
    return query.substring(at + 5);
}

// The caller owns the returned filter and puts it in a FilterHolder. Until release() the local
// holder owns it, so a throw from the compile step does not leak it. The option goes to
// createFilter() as it is: the controls pass 0, the queries 1.
IVorFilter* OrkAdminManager::buildFilter(const ACE_CString& query, int32_t option) {
    FilterHolder filter(createFilter(option));
    if (!filter) throw std::bad_alloc();
    const ACE_CString where = getWhereClause(query);
    // A query without a condition is no error here: the filter goes back uncompiled. Callers that
    // need a condition must test for it themselves, as query() does.
    if (where.length() == 0) return filter.release();
    try {
        filter->compile(where.c_str());
    } catch (const CVorFilterErrorInfo& error) {
        // The new error carries both the filter's message and the full query, including the part
        // before WHERE that was never compiled.
        vor::throwError(ADMIN_QUERY_SYNTAX, "", VOR_LOCATION, {error.getMessage().c_str(), query});
    }
    return filter.release();
}

// An application not served here is answered with 0 and an empty record, so the return value alone
// does not tell whether figures were found.
int32_t OrkAdminManager::getAppInfo(const ACE_CString& applicationName, AppOutput& info) {
    // Held in a local outside the call, since frame() gets only a pointer into it.
    const ACE_CString entered = ACE_CString(" Entered for application ") + applicationName;
    return adminmgr::frame("OrkAdminManager::getAppInfo", entered.c_str(), [&]() -> int32_t {
        shuttingDownTest();
        // Reset before the lookup, so figures left in the caller's object from an earlier call
        // cannot pass for an answer.
        info = AppOutput();
        Ref<IARM> arm;
        if (!servedArm(applicationName, arm)) return 0;
        if (arm->getAppInfo(info) < 0) rethrowLast(log4cxx::Level::getWarn());
        return 0;
    });
}

// Waits for the journal and then for the history writer, the order in which a finished record
// travels. The other way round, a row queued by a late journal removal could miss the wait.
// Running out of time is only logged, never reported to the caller.
void OrkAdminManager::waitForFinishedRecords(IARM& arm) {
    // Bounded: a writer held up by a failing disk must not hold the answer.
    const std::chrono::milliseconds bound(2000);
    // A recoverable session's history row is queued when its journal
    // removal runs: the journal first, then the history writer.
    const Ref<IJERequestAcceptor> journal = arm.getJournalingManager();
    // A missing journal or history manager counts as finished. Each wait has its own bound, so the
    // two together can take about 4000 ms, and the second runs even when the first timed out.
    const bool journaled = !journal || journal->waitForQueuedWork(bound);
    HistoryManager* history = arm.getHistoryManager();
    const bool written = !history || history->waitForQueuedWrites(bound);
    if (!journaled || !written)
        LOG4CXX_DEBUG(logger(), "OrkAdminManager: finished records were still queued after "
                                                   << bound.count() << " ms; the answer goes without them");
}

// Shared path of the session and task queries: Fetch fills the records from the live tables and
// Format turns them into XML. The application is not a parameter but is read from the query's own
// condition. The template is defined in a source file, so its callers have to be in this file.
template <class Records, class Fetch, class Format>
int32_t OrkAdminManager::query(const char* name, const ACE_CString& queryText, int32_t& count, ACE_CString& xml,
                               Fetch fetch, Format format) {
    return adminmgr::frame(name, " Entered.", [&]() -> int32_t {
        // Set before anything can throw, so a refused or failed query leaves 0. The xml argument
        // is not cleared: it is written only when there are records, and callers should go by the
        // count.
        count = 0;
        shuttingDownTest();
        FilterHolder filter;
        ACE_CString applicationName;
        // The filter is built only when there is a condition to read. Without one the application
        // name stays empty and the query is refused below, as is a condition without an appName
        // literal.
        if (getWhereClause(queryText).length() != 0) {
            filter.reset(buildFilter(queryText, 1));
            const char* named = filter->findLiteral("appName");
            if (named) applicationName = named;
        }
        if (applicationName.length() == 0)
            vor::throwError(ADMIN_QUERY_NO_APPLICATION, "", VOR_LOCATION, {queryText});
        Ref<IARM> arm;
        // Returns before the wait, since without a resource manager there is no journal or history
        // writer to wait for. The answer is a success with count 0.
        if (!servedArm(applicationName, arm)) return 0;
        Records records;
        const int32_t fetched = fetch(*arm, filter.get(), records);
        // The director reads the history files once this answer is in: what
        // left the live tables before the fetch must be in them by then. A
        // failed fetch waits too: a session just closed has left the table,
        // and the director reads its records from the files at its answer.
        std::unique_ptr<IVorErrorInfo> failure(fetched < 0 ? vor::takeLastError() : nullptr);
        waitForFinishedRecords(*arm);
        if (fetched < 0) {
            // The fetch error was set aside before the wait, where another call could have
            // replaced it as the last error. release() hands it back without freeing it.
            vor::setLastError(failure.release());
            rethrowLast(log4cxx::Level::getDebug());
        }
        // Counts the records in this answer, not the matches: the fetch was given the cap, and no
        // total is reported.
        count = static_cast<int32_t>(records.size());
        format(records, xml);
        return 0;
    });
}

int32_t OrkAdminManager::getSessionInfo(const ACE_CString& queryText, uint32_t cap, int32_t& count,
                                        ACE_CString& xml) {
    return query<std::vector<SessionInfo>>(
        "OrkAdminManager::getSessionInfo", queryText, count, xml,
        [cap](IARM& arm, IVorFilter* filter, std::vector<SessionInfo>& records) {
            return arm.getSessionInfo(filter, cap, records);
        },
        [](const std::vector<SessionInfo>& records, ACE_CString& text) { formatSessionInfo(records, text); });
}

// Same path as getSessionInfo(), but the records reach the formatter non-const because it fills in
// their run times, measured against the clock read at formatting.
int32_t OrkAdminManager::getTaskInfo(const ACE_CString& queryText, uint32_t cap, int32_t& count, ACE_CString& xml) {
    return query<TaskInfoList>(
        "OrkAdminManager::getTaskInfo", queryText, count, xml,
        [cap](IARM& arm, IVorFilter* filter, TaskInfoList& records) { return arm.getTaskInfo(filter, cap, records); },
        [](TaskInfoList& records, ACE_CString& text) { formatTaskInfo(records, time(nullptr), text); });
}

// With no records xml is left as it was. Records follow each other without a separator or an
// enclosing root element, so a closing </item> is directly followed by the next <item>.
void OrkAdminManager::formatSessionInfo(const std::vector<SessionInfo>& records, ACE_CString& xml) {
    if (records.empty()) return;
    VorStringBuilder builder;
    // Three sessions reserve 3000 bytes. This is an estimate to save regrowth, not a limit on a
    // record's length.
    builder.reserve(static_cast<uint32_t>(records.size()) * SESSION_RECORD_BYTES);
    RecordWriter out(builder);
    for (const SessionInfo& r : records) {
        out.open();
        out.number("sessionId", r.sessionId);
        out.element("state", r.state);
        out.number("priority", r.priority);
        out.number("pendTasks", r.pendTasks);
        out.number("runTasks", r.runTasks);
        out.number("doneTasks", r.doneTasks);
        out.number("errTasks", r.errTasks);
        out.number("cancelTasks", r.cancelTasks);
        out.number("createTime", r.createTime);
        out.number("numInstances", r.numInstances);
        out.escaped("sessionName", r.sessionName);
        out.escaped("appName", r.appName);
        out.escaped("consumer", r.consumer);
        out.escaped("fromHost", r.fromHost);
        out.escaped("userName", r.userName);
        out.escaped("service", r.service);
        out.number("endTime", r.endTime);
        out.escaped("comment", r.comment);
        out.number("retryLimit", r.retryLimit);
        out.flag("failIfTaskFail", r.failIfTaskFail);
        out.flag("recoverable", r.recoverable);
        out.element("persistSessionHistory", r.persistSessionHistory);
        out.element("persistTaskHistory", r.persistTaskHistory);
        out.escaped("sessionType", r.sessionType);
        out.number("lastTaskErrorTime", r.lastTaskErrorTime);
        out.escaped("sessionTag", r.sessionTag);
        out.number("sessionRetryLimit", r.sessionRetryLimit);
        out.number("totNumRerunTask", r.totNumRerunTask);
        out.number("totTaskRerunTime", r.totTaskRerunTime);
        out.number("totRunTime", r.totRunTime);
        out.number("totInputMsgSize", r.totInputMsgSize);
        out.number("totOutputMsgSize", r.totOutputMsgSize);
        out.number("commonDataSize", r.commonDataSize);
        out.number("totTaskWaitTime", r.totTaskWaitTime);
        out.escaped("hostPidPairs", r.hostPidPairs);
        out.element("orkVersion", "4.0.0");
        out.element("protocolVersion", "3");
        // Last: a reader that does not know it stops before it.
        out.escaped("instanceHosts", r.instanceHosts);
        out.close();
    }
    takeContent(builder, xml);
}

// Run times are worked out here and stored in the records. A task started at 100 and ended at 160
// gets 60; one started at 100 with no end time gets 30 when now is 130; one with neither time gets
// 0. Passing now in gives all records of an answer the same reference time.
void OrkAdminManager::formatTaskInfo(TaskInfoList& records, time_t now, ACE_CString& xml) {
    if (records.empty()) return;
    VorStringBuilder builder;
    // Ten tasks reserve 4150 bytes; long comments or failure reasons may need more.
    builder.reserve(static_cast<uint32_t>(records.size()) * TASK_RECORD_BYTES);
    RecordWriter out(builder);
    for (TaskInfo& r : records) {
        if (r.endTime > 0)
            r.runTime = r.endTime - r.startTime;
        else if (r.startTime > 0)
            r.runTime = static_cast<int32_t>(now - r.startTime);
        else
            r.runTime = 0;
        out.open();
        out.number("taskId", r.taskId);
        out.element("state", r.state);
        out.number("submitTime", r.submitTime);
        out.number("startTime", r.startTime);
        out.number("endTime", r.endTime);
        out.number("runTime", r.runTime);
        out.escaped("runHost", r.runHost);
        out.number("submitTimeUsec", r.submitTimeUsec);
        out.number("startTimeUsec", r.startTimeUsec);
        out.number("endTimeUsec", r.endTimeUsec);
        out.number("siPid", r.siPid);
        out.number("inputMsgSize", r.inputMsgSize);
        out.number("outputMsgSize", r.outputMsgSize);
        out.number("rerunCount", r.rerunCount);
        out.escaped("taskTag", r.taskTag);
        out.element("orkVersion", "4.0.0");
        out.element("protocolVersion", "3");
        out.escaped("lastFailureReason", r.lastFailureReason);
        out.escaped("comment", r.comment);
        out.close();
    }
    takeContent(builder, xml);
}
