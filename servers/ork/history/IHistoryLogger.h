#ifndef SERVERS_ORK_HISTORY_IHISTORYLOGGER_H
#define SERVERS_ORK_HISTORY_IHISTORYLOGGER_H

#include "profile/IHistoryConfig.h"
#include "base/Referable.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <vector>

// One history row: column name -> value text.
typedef std::map<ACE_CString, ACE_CString> HistoryRecord;

// The record writer of one history table. Every operation returns 0, or a
// negative code with the thread's last error set. Only log is required of a
// writer: one that keeps its rows elsewhere (a test's) has no file to open,
// flush, reset or roll over.
class IHistoryLogger : public virtual Referable {
public:
    ~IHistoryLogger() override = default;

    // Opens the table's file with the settings; the columns fix the order of
    // the fields in each line.
    virtual int32_t init(const Ref<IHistoryConfig>&, const ACE_CString&, const std::vector<ACE_CString>&) {
        return 0;
    }
    // Rolls the file over and lets it go.
    virtual int32_t fini() { return 0; }
    // Flushes the file to disk.
    virtual int32_t sync() { return 0; }
    // Writes one row.
    virtual int32_t log(const HistoryRecord& record) = 0;
    // Closes and reopens the file.
    virtual int32_t reset() { return 0; }
};

#endif
