#ifndef BAX_AUDITLOG_H
#define BAX_AUDITLOG_H

#include "base/VorErrorInfo.h"

#include <ace/SString.h>
#include <ace/Time_Value.h>

#include <cstdint>

// The repository service's audit trail: the logger "BaxAuditlogger", with a
// rolling file "repositoryservice.audit.log" of its own when the audit flag
// is on. Every record is one line, time stamp and then a catalogue text.
namespace bax {

constexpr const char* AUDIT_LOGGER = "BaxAuditlogger";
constexpr const char* AUDIT_FILE = "repositoryservice.audit.log";

// Gives the audit logger its file (mode 0600, also after each roll-over).
// Problems are warnings on the logger "bax": the service runs on without it.
void initAuditLog();

// "%Y-%m-%d %H:%M:%S.mmm <zone> " in local time.
ACE_CString auditTimeStamp(const ACE_Time_Value& when);
// An empty user, package, module or host name is written as "-".
ACE_CString auditName(const ACE_CString& name);
// An error text loses one trailing line feed.
ACE_CString auditErrorText(const ACE_CString& text);
// The audit form of an error: its catalogue text without one trailing line
// feed; empty without an error.
ACE_CString auditErrorText(const IVorErrorInfo* error);
// Writes one record of the message id when the audit logger takes INFO;
// the arguments are used as given ("ERROR" when the catalogue has no text).
void writeAudit(int32_t messageId, const vor::ArgList& arguments);

}  // namespace bax

#endif
