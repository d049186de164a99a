#ifndef SERVERS_ORK_HISTORY_QUERYRESULTFORMATTER_H
#define SERVERS_ORK_HISTORY_QUERYRESULTFORMATTER_H

#include "servers/ork/history/HistorySchema.h"
#include "common/text/VorStringBuilder.h"

#include <memory>
#include <string>
#include <vector>

// Renders the records a history query selects as one text of items:
//   <item>
//   \t<column>escaped field text</column>
//   ...
//   </item>
// Only the output columns are shown, in file-column order. The column lists
// are not owned (the schema's lists live as long as the process).
class QueryResultFormatter {
public:
    explicit QueryResultFormatter(uint32_t chunkSize);
    virtual ~QueryResultFormatter() = default;

    void setItemTag(const std::string& tag);
    void setFileColumns(const HistorySchema::ColumnList& columns) { fileColumns_ = &columns; }
    void setOutputColumns(const HistorySchema::ColumnList& columns) { outputColumns_ = &columns; }

    // One item of the output columns.
    void formatRecord(const std::vector<std::string>& record);
    // One item of the output columns, then for a task record (the first file
    // column is "taskId") its "runTime" (end minus start when above 0, else
    // 0), then "orkVersion" and "protocolVersion" as given.
    void formatVersionedRecord(const std::vector<std::string>& record, const std::string& orkVersion,
                               const std::string& protocolVersion);
    // A NUL-terminated copy of every item so far, or null when there is none.
    std::unique_ptr<char[]> getResult() const;
    // Drops the items formatted so far.
    void clear();

private:
    void appendElement(const std::string& name, const std::string& text);
    // The column lines; in task mode also finds the run time.
    void appendColumns(const std::vector<std::string>& record, bool taskMode, long long& runTime);

    const HistorySchema::ColumnList* fileColumns_ = nullptr;
    const HistorySchema::ColumnList* outputColumns_ = nullptr;
    std::string open_;
    std::string close_;
    uint32_t chunkSize_;
    VorStringBuilder text_;
};

#endif
