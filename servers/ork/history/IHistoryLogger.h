#ifndef SERVERS_ORK_HISTORY_IHISTORYLOGGER_H
#define SERVERS_ORK_HISTORY_IHISTORYLOGGER_H

#include "Referable.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>

// One history row: column name -> value text.
typedef std::map<ACE_CString, ACE_CString> HistoryRecord;

// The record writer of one history table.
class IHistoryLogger : public virtual Referable {
public:
    ~IHistoryLogger() override = default;

    // Writes one row: 0, or a negative code with the thread's last error set.
    virtual int32_t log(const HistoryRecord& record) = 0;
};

#endif
