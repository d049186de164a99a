#ifndef SERVERS_ORK_HISTORY_IHISTORICABLE_H
#define SERVERS_ORK_HISTORY_IHISTORICABLE_H

#include "servers/ork/history/IHistoryLogger.h"

#include <ace/SString.h>

#include <cstdint>

// What a finished session or task implements so the history writer can
// record it. Both return 0 or a negative code with the thread's last error set.
class IHistoricable : public virtual Referable {
public:
    ~IHistoricable() override = default;

    // Builds the object's row and hands it to the writer's log; its result.
    virtual int32_t onLogHistory(const Ref<IHistoryLogger>& logger) = 0;
    // The table the row belongs to ("session", "task").
    virtual int32_t getHistoryTableName(ACE_CString& tableName) = 0;
};

#endif
