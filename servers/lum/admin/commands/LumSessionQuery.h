#ifndef SERVERS_LUM_LUMSESSIONQUERY_H
#define SERVERS_LUM_LUMSESSIONQUERY_H

#include <ace/SString.h>

#include <cstdint>

// The session query the director sends to a session manager and hands to the
// history: SELECT * FROM session WHERE appName="<app>", then, each after
// " AND ", userName="<owner>" when an owner is given, sessionId="<id>" when
// the id is not 0, and "(" the filter ")" when there is one. The filter
// stands in brackets so that an "or" at its top cannot widen the selection
// of the conditions before it.
namespace lumadmin {

ACE_CString sessionQuery(const ACE_CString& appName, const ACE_CString& owner, uint32_t sessionId,
                         const ACE_CString& filter);

// The task query, built the same way: SELECT * FROM task WHERE
// appName="<app>", then sessionId="<id>" and taskId="<id>" when not 0, and
// "(" the filter ")" when there is one.
ACE_CString taskQuery(const ACE_CString& appName, uint32_t sessionId, uint32_t taskId, const ACE_CString& filter);

// Raises 0x8d00ea69 (the parser's message, the filter) when the filter does
// not compile on its own in the filter language (an empty filter passes). A
// filter that closes its bracket early is refused here, before it can join
// a query.
void checkFilterCompiles(const ACE_CString& filter);

// The literal the filter compares the field with ("=" without a wildcard,
// first from the left); empty when there is none. Raises 0x8d00ea69 when the
// filter does not compile.
ACE_CString filterLiteral(const ACE_CString& filter, const char* field);

}  // namespace lumadmin

#endif
