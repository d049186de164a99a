#ifndef SERVERS_ORK_HISTORY_IHISTORYQUERIER_H
#define SERVERS_ORK_HISTORY_IHISTORYQUERIER_H

#include "base/Referable.h"

#include <ace/SString.h>

#include <cstdint>

// A query over the history files of one table, made by createHistoryQuerier
// and released after one request. None of the operations throws.
//
// The slot that gives the version of the data read is getProtocolVersion
// here, as the director calls it; elsewhere it is also known as getVersion
// and getSchemaVersion.
class IHistoryQuerier : public virtual Referable {
public:
    ~IHistoryQuerier() override = default;

    // Sets value to 0, then raises it to the largest value of the column over
    // the table's records (the filter plays no part), so a failure part way
    // leaves the largest value found so far; 0 when the table has no record.
    // 0, or a negative code with the thread's last error set.
    virtual int32_t getMaxVorUInt(const ACE_CString& column, uint32_t& value) = 0;
    // Reads on from where the last call stopped: at most maxCount matching
    // records (no bound when maxCount is below 1). On 0 the text holds the
    // rendered items of this call alone (empty when none) and count their
    // number; a query without a filter leaves both untouched. 0, or a
    // negative code with the thread's last error set.
    virtual int32_t getNextQueryResults(int32_t maxCount, ACE_CString& text, int32_t& count) = 0;
    // The schema version of the records read (0 before any was read).
    virtual int32_t getProtocolVersion() = 0;
    // Every matching record left, as getNextQueryResults without a bound.
    virtual int32_t getQueryResults(ACE_CString& text, int32_t& count) { return getNextQueryResults(0, text, count); }
};

#endif
