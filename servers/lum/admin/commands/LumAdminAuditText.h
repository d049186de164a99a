#ifndef SERVERS_LUM_LUMADMINAUDITTEXT_H
#define SERVERS_LUM_LUMADMINAUDITTEXT_H

#include <ace/SString.h>

#include <cstdint>

namespace lumadmin {

// The text with every control character written out (\n, \r, \t, \xNN), so
// that a name or an error text cannot start a record of its own.
ACE_CString escapeControls(const ACE_CString& text);

// One audit record: the local time "YYYY-MM-DD HH:MM:SS.mmm <zone> " and
// the catalogue text of the message with the user, the target and the error
// text, each escaped ("ERROR" when the catalogue has no text).
ACE_CString auditRecord(int32_t messageId, const ACE_CString& user, const ACE_CString& target,
                        const ACE_CString& errorText);

}  // namespace lumadmin

#endif
