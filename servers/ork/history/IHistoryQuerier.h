#ifndef SERVERS_ORK_HISTORY_IHISTORYQUERIER_H
#define SERVERS_ORK_HISTORY_IHISTORYQUERIER_H

#include "Referable.h"

#include <ace/SString.h>

#include <cstdint>

// A query over the history files of one table, made by createHistoryQuerier
// and released after one request.
class IHistoryQuerier : public virtual Referable {
public:
    ~IHistoryQuerier() override = default;

    // Sets value to 0, then raises it to the largest value of the column over
    // the table's records, so a failure part way leaves the largest value
    // found so far. 0, or a negative code with the thread's last error set
    // (0x8f013886 when the table has no history file).
    virtual int32_t getMaxVorUInt(const ACE_CString& column, uint32_t& value) = 0;
    // Reads on from where the last call stopped: at most maxCount matching
    // records (no bound when maxCount is below 1) appended to text as
    // rendered items, their number added to count. 0, or a negative code
    // with the thread's last error set.
    virtual int32_t getNextQueryResults(int32_t maxCount, ACE_CString& text, int32_t& count) = 0;
    // The schema version of the records read (0 before any was read).
    virtual int32_t getProtocolVersion() = 0;
};

#endif
