#ifndef SERVERS_ORK_HISTORY_HISTORYSCHEMA_H
#define SERVERS_ORK_HISTORY_HISTORYSCHEMA_H

#include <ace/SString.h>

#include <set>

// The process-wide schema of the history tables.
class HistorySchema {
public:
    static HistorySchema* instance();
    // Adds the names of the history tables ("session", "task").
    void getTableNames(std::set<ACE_CString>& names) const;

private:
    HistorySchema() = default;
};

#endif
