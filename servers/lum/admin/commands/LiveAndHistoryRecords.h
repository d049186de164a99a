#ifndef SERVERS_LUM_LIVEANDHISTORYRECORDS_H
#define SERVERS_LUM_LIVEANDHISTORYRECORDS_H

#include <ace/SString.h>

#include <vector>

// A session or task query answers the session manager's live records, then
// those of the history files. One that finished between the manager's read
// of its live tables and the director's read of the files is in both; the
// query lists it once, as the manager gave it.
namespace lumadmin {

// The key fields that name one task or one session: the id and when it was
// made, since an earlier run of the application may have used the same id.
extern const std::vector<const char*> TASK_RECORD_KEY;
extern const std::vector<const char*> SESSION_RECORD_KEY;

// The "<item>" records of history (in order) that no record of live has the
// same key as; a record that lacks a key field is always kept. count (the
// history's records) becomes the number kept.
ACE_CString historyNotListedLive(const ACE_CString& live, const ACE_CString& history,
                                 const std::vector<const char*>& key, int32_t& count);

}  // namespace lumadmin

#endif
