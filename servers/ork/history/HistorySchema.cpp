#include "HistorySchema.h"

HistorySchema* HistorySchema::instance() {
    static HistorySchema schema;
    return &schema;
}

void HistorySchema::getTableNames(std::set<ACE_CString>& names) const {
    names.insert("session");
    names.insert("task");
}
