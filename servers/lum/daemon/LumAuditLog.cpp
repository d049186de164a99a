// The director's audit log: the lumAuditLogLogger "LUMAuditlogger" writing to
// <directory>/application.audit.log, the directory being the orchestration
// parameter ANK_AUDIT_LOGDIR or else KELO_HOME/../audits.
#include "servers/lum/daemon/LumDaemon.h"

#include "servers/lum/support/LumErrors.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "solo/librud/rud.h"

#include <log4cxx/helpers/pool.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>
#include "common/logging/OwnerOnlyRollingFileAppender.h"
#include "base/VorLogger.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

VOR_LOGGER(lumAuditLogLogger, "lum.LumDaemon")

const char* const SCOPE = "Daemon::initAuditLog()";

// The catalogue text, or "ERROR" when it has none.
ACE_CString text(int32_t id, const vor::ArgList& arguments = {}) { return resmngr::catalogueText(id, arguments); }

// Null and empty settings come back alike as an empty string, which sends the caller to its
// fallback directory. The text is copied into the result before rud_free_string releases the
// library's buffer, so the order of these two steps matters.
ACE_CString auditParameter() {
    char* value = rud_getconfparam("ANK_AUDIT_LOGDIR", 0);
    ACE_CString directory(value ? value : "");
    rud_free_string(&value);
    return directory;
}

}  // namespace

void LumDaemon::initAuditLog() {
    log4cxx::LoggerPtr audit = log4cxx::Logger::getLogger("LUMAuditlogger");
    // Message and newline only: no time, level or logger name is added, so an audit line holds
    // just what its caller logged.
    auto layout = std::make_shared<log4cxx::PatternLayout>("%m%n");
    ACE_CString directory = auditParameter();
    if (directory.length() > 0) {
        LOG4CXX_INFO(lumAuditLogLogger(), SCOPE << ": " << text(lum::MSG_AUDIT_ORCHESTRATION_DIRECTORY, {directory}).c_str());
    } else {
        const char* home = std::getenv("KELO_HOME");
        if (!home || !*home) {
            LOG4CXX_WARN(lumAuditLogLogger(), SCOPE << ": " << text(lum::MSG_AUDIT_NO_DIRECTORY).c_str());
            return;
        }
        // With KELO_HOME=/opt/kelo this gives /opt/kelo/../audits, which is a sibling of the home
        // directory and not a child of it.
        directory = ACE_CString(home) + "/../audits";
        LOG4CXX_WARN(lumAuditLogLogger(), SCOPE << ": " << text(lum::MSG_AUDIT_HOME_DIRECTORY, {directory}).c_str());
    }
    // mkdir also fails when the directory already exists, so its failure counts only if the path
    // cannot be read and written either. It makes a single level: a missing parent ends here with
    // the warning.
    if (::mkdir(directory.c_str(), 0700) != 0 && !vor::isReadWritable(directory)) {
        LOG4CXX_WARN(lumAuditLogLogger(), SCOPE << ": " << text(lum::MSG_AUDIT_DIRECTORY_FAILED, {directory}).c_str());
        return;
    }
    const ACE_CString file = directory + "/application.audit.log";
    try {
        auto appender = std::make_shared<vor::OwnerOnlyRollingFileAppender>();
        appender->setFile(file.c_str());
        appender->setMaxFileSize("100000KB");
        appender->setMaxBackupIndex(10);
        appender->setLayout(layout);
        log4cxx::helpers::Pool pool;
        // Activation applies the file, size and layout set above, so it follows the setters. The
        // appender is attached last: if activation throws, the logger is left without it.
        appender->activateOptions(pool);
        audit->addAppender(appender);
    } catch (const std::exception&) {
        LOG4CXX_WARN(lumAuditLogLogger(), SCOPE << ": " << text(lum::MSG_AUDIT_APPENDER_FAILED).c_str());
        return;
    }
    audit->setLevel(log4cxx::Level::getInfo());
}
