/*
 * Renders history records as tagged items appended to one growing buffer. Both format methods
 * write the opening tag, let appendColumns walk the record beside the file's column list, and
 * write the closing tag; the versioned one adds its extra elements in between. The item tag and
 * both column lists have to be set first, since without either list an item gets no column lines.
 */
#include "servers/ork/history/QueryResultFormatter.h"

#include "common/xml/VorXmlUtil.h"

#include <cstdlib>

namespace {

// Text that doesn't start with a number reads as 0, so an empty time field counts as 0.
long long decimalOf(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

QueryResultFormatter::QueryResultFormatter(uint32_t chunkSize) : chunkSize_(chunkSize) { text_.reserve(chunkSize_); }

void QueryResultFormatter::setItemTag(const std::string& tag) {
    open_ = "<" + tag + ">\n";
    close_ = "</" + tag + ">\n";
}

void QueryResultFormatter::clear() { text_.reserve(chunkSize_); }

// Writes the text as it stands, so field text has to be escaped by the caller first.
void QueryResultFormatter::appendElement(const std::string& name, const std::string& text) {
    const std::string line = "\t<" + name + ">" + text + "</" + name + ">\n";
    text_.append(line.data(), static_cast<uint32_t>(line.size()));
}

void QueryResultFormatter::appendColumns(const std::vector<std::string>& record, bool taskMode, long long& runTime) {
    if (!fileColumns_ || !outputColumns_) return;
    size_t cursor = 0;
    bool runTimeOpen = taskMode;
    long long start = 0;
    for (size_t i = 0; i < record.size() && i < fileColumns_->size(); ++i) {
        const ACE_CString& column = (*fileColumns_)[i];
        // One forward pass matches both lists, so the output columns must keep the file's order.
        // With file columns a, b, c and output a, c, the cursor waits on c while b passes. An
        // output column the file lacks would hold the cursor and hide those after it.
        if (cursor < outputColumns_->size() && column == (*outputColumns_)[cursor]) {
            ACE_CString escaped(record[i].data(), record[i].size());
            VorXmlUtil::escape(escaped);
            appendElement(column.c_str(), std::string(escaped.c_str(), escaped.length()));
            ++cursor;
        }
        if (!runTimeOpen) continue;
        if (column == "startTime") {
            start = decimalOf(record[i]);
        } else if (column == "endTime") {
            // The first endTime settles the run time, using the start seen before it: 100 and 160
            // give 60, while an end at or before the start leaves the caller's 0.
            const long long elapsed = decimalOf(record[i]) - start;
            if (elapsed > 0) runTime = elapsed;
            runTimeOpen = false;
        }
    }
}

void QueryResultFormatter::formatRecord(const std::vector<std::string>& record) {
    text_.append(open_.data(), static_cast<uint32_t>(open_.size()));
    long long unused = 0;
    appendColumns(record, false, unused);
    text_.append(close_.data(), static_cast<uint32_t>(close_.size()));
}

void QueryResultFormatter::formatVersionedRecord(const std::vector<std::string>& record,
                                                 const std::string& orkVersion,
                                                 const std::string& protocolVersion) {
    text_.append(open_.data(), static_cast<uint32_t>(open_.size()));
    const bool taskMode = fileColumns_ && !fileColumns_->empty() && (*fileColumns_)[0] == "taskId";
    long long runTime = 0;
    appendColumns(record, taskMode, runTime);
    if (taskMode) appendElement("runTime", std::to_string(runTime));
    appendElement("orkVersion", orkVersion);
    appendElement("protocolVersion", protocolVersion);
    text_.append(close_.data(), static_cast<uint32_t>(close_.size()));
}

std::unique_ptr<char[]> QueryResultFormatter::getResult() const { return std::unique_ptr<char[]>(text_.detach()); }
