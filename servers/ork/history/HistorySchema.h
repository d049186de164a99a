#ifndef SERVERS_ORK_HISTORY_HISTORYSCHEMA_H
#define SERVERS_ORK_HISTORY_HISTORYSCHEMA_H

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

// The process-wide schema of the history tables ("session", "task",
// versions 1 to 3; the writer uses 3). Filled once when first
// used and only read afterwards, so it takes no lock.
class HistorySchema {
public:
    typedef std::vector<ACE_CString> ColumnList;
    typedef std::map<ACE_CString, ACE_CString> DefaultValueMap;

    static HistorySchema* instance();
    // Adds the names of the history tables ("session", "task").
    void getTableNames(std::set<ACE_CString>& names) const;
    // The fields of a record line of the table in that schema version, in
    // line order. Throws 0x8f01388a (argument: the table name followed by
    // the version) for a pair the schema does not know.
    const ColumnList& getColumns(const ACE_CString& table, int32_t version) const;
    // The fields of an answer record of the table in that schema version,
    // in record order. Throws 0x8f01388a (argument: the table name followed
    // by the version) for a pair the schema does not know.
    const ColumnList& getQueryColumns(const ACE_CString& table, int32_t version) const;
    // The values of the fields later versions added, for records written
    // before them. Throws 0x8f01388a for a table other than the two.
    const DefaultValueMap& getDefaultValues(const ACE_CString& table) const;

private:
    HistorySchema();
    const ColumnList& listOf(const std::map<ACE_CString, ColumnList>& lists, const ACE_CString& table,
                             int32_t version) const;

    std::map<ACE_CString, ColumnList> fileColumns_;
    std::map<ACE_CString, ColumnList> queryColumns_;
    std::map<ACE_CString, DefaultValueMap> defaultValues_;
};

#endif
