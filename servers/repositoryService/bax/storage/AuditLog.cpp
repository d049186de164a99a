/*
 * Attaches a rolling file to the audit logger and writes the audit records through it.
 * initAuditLog picks a directory, makes it, adds the appender and only then sets the level to
 * INFO; writeAudit asks for that level before it builds a record. The two share no variable: both
 * look the logger up by AUDIT_LOGGER. A problem during setup ends in a warning and an early
 * return, with the logger's level left as it was.
 */
#include "servers/repositoryService/bax/storage/AuditLog.h"

#include "base/ErrorCodes.h"
#include "base/KeloI18n.h"
#include "common/process/VorAnkUtils.h"
#include "base/VorUtil.h"
#include "solo/librud/rud.h"

#include <ace/OS_NS_sys_time.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>
#include "common/logging/OwnerOnlyRollingFileAppender.h"
#include "base/VorLogger.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sys/stat.h>

namespace bax {

namespace {

VOR_LOGGER(auditLogLogger, "bax")

const char* const SCOPE = "Daemon::initAuditLog()";
const int32_t MSG_NO_DIRECTORY = 85037;
const int32_t MSG_DIRECTORY_FAILED = 85038;
const int32_t MSG_APPENDER_FAILED = 85039;
const int32_t MSG_ORCHESTRATION_DIRECTORY = 85063;
const int32_t MSG_DEFAULT_DIRECTORY = 85064;

// A negative result from the catalogue gives the fixed word "ERROR", so the caller still has
// something to log.
ACE_CString text(int32_t id, const vor::ArgList& arguments = {}) {
    ACE_CString out;
    if (KeloI18n::instance()->i18n(id, arguments, out) < 0) return "ERROR";
    return out;
}

ACE_CString orchestrationDirectory() {
    char* value = rud_getconfparam("ANK_AUDIT_LOGDIR", 0);
    ACE_CString directory(value ? value : "");
    // The value is copied into directory before this call releases it; a null value has already
    // become the empty string, which initAuditLog takes as "not configured".
    rud_free_string(&value);
    return directory;
}

}  // namespace

void initAuditLog() {
    log4cxx::LoggerPtr audit = log4cxx::Logger::getLogger(AUDIT_LOGGER);
    // Only the message and a line end are laid out, because writeAudit puts the time stamp into
    // the message itself.
    auto layout = std::make_shared<log4cxx::PatternLayout>("%m%n");
    ACE_CString directory = orchestrationDirectory();
    if (directory.length() > 0) {
        LOG4CXX_INFO(auditLogLogger(), SCOPE << ": " << text(MSG_ORCHESTRATION_DIRECTORY, {directory}).c_str());
    } else {
        // ANK_TOP counts only when it is non-empty and grid mode is on; otherwise KELO_HOME
        // decides. A KELO_HOME of "/opt/kelo" gives "/opt/kelo/../audits", which is a sibling of
        // that directory.
        const char* ankTop = std::getenv("ANK_TOP");
        const char* home = std::getenv("KELO_HOME");
        // Linux: the paths join with "/".
        if (ankTop && *ankTop && VorAnkUtils::instance()->isGridMode()) {
            directory = ACE_CString(ankTop) + "/audits";
        } else if (home && *home) {
            directory = ACE_CString(home) + "/../audits";
        } else {
            LOG4CXX_WARN(auditLogLogger(), SCOPE << ": " << text(MSG_NO_DIRECTORY).c_str());
            return;
        }
        LOG4CXX_WARN(auditLogLogger(), SCOPE << ": " << text(MSG_DEFAULT_DIRECTORY, {directory}).c_str());
    }
    // mkdir also fails when the directory already exists, so its failure counts only if the
    // directory cannot be read and written either. It makes one level only: with a missing parent
    // both tests fail and no file is set up.
    if (::mkdir(directory.c_str(), 0700) != 0 && !vor::isReadWritable(directory)) {
        LOG4CXX_WARN(auditLogLogger(), SCOPE << ": " << text(MSG_DIRECTORY_FAILED, {directory}).c_str());
        return;
    }
    const ACE_CString file = directory + "/" + AUDIT_FILE;
    try {
        auto appender = std::make_shared<vor::OwnerOnlyRollingFileAppender>();
        appender->setFile(file.c_str());
        // Ten backups and the current file, each rolled at about 100000 KB, bound the trail to
        // roughly 1.1 GB.
        appender->setMaxBackupIndex(10);
        appender->setMaxFileSize("100000KB");
        appender->setLayout(layout);
        log4cxx::helpers::Pool pool;
        // The options take effect here, so file, sizes and layout have to be set before this call.
        appender->activateOptions(pool);
        audit->addAppender(appender);
    } catch (const std::exception&) {
        LOG4CXX_WARN(auditLogLogger(), SCOPE << ": " << text(MSG_APPENDER_FAILED).c_str());
        return;
    }
    // Reached only with the appender in place, so a failed setup never switches the records on.
    audit->setLevel(log4cxx::Level::getInfo());
}

ACE_CString auditTimeStamp(const ACE_Time_Value& when) {
    const time_t seconds = when.sec();
    struct tm local {};
    // localtime_r fills the caller's own buffer, so concurrent records do not overwrite each
    // other's time.
    localtime_r(&seconds, &local);
    char dateTime[32];
    char zone[64];
    char milliseconds[8];
    std::strftime(dateTime, sizeof dateTime, "%Y-%m-%d %H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%Z", &local);
    // Microseconds are cut, not rounded, and padded to three digits: 45678 becomes "045".
    std::snprintf(milliseconds, sizeof milliseconds, "%03d", static_cast<int>((when.usec() / 1000) % 1000));
    char stamp[128];
    std::snprintf(stamp, sizeof stamp, "%s.%s %s ", dateTime, milliseconds, zone);
    return stamp;
}

ACE_CString auditName(const ACE_CString& name) { return name.length() == 0 ? ACE_CString("-") : name; }

ACE_CString auditErrorText(const ACE_CString& text) {
    // Only the last character is looked at: "failed\n\n" keeps one line feed, and "\n" becomes
    // empty.
    if (text.length() > 0 && text[text.length() - 1] == '\n') return text.substring(0, text.length() - 1);
    return text;
}

ACE_CString auditErrorText(const IVorErrorInfo* error) {
    if (!error) return "";
    return auditErrorText(
        vor::formatMessageArgs(static_cast<int32_t>(vor::messageId(error->getCode())), error->getArguments()));
}

void writeAudit(int32_t messageId, const vor::ArgList& arguments) {
    log4cxx::LoggerPtr audit = log4cxx::Logger::getLogger(AUDIT_LOGGER);
    // Tested first so that no time stamp or catalogue text is built for a record that would be
    // dropped.
    if (!audit->isInfoEnabled()) return;
    const ACE_CString stamp = auditTimeStamp(ACE_OS::gettimeofday());
    LOG4CXX_INFO(audit, stamp.c_str() << text(messageId, arguments).c_str());
}

}  // namespace bax
