#include "servers/lum/admin/commands/LiveAndHistoryRecords.h"

#include <set>
#include <string>

namespace lumadmin {

const std::vector<const char*> TASK_RECORD_KEY = {"taskId", "submitTime", "submitTimeUsec"};
const std::vector<const char*> SESSION_RECORD_KEY = {"sessionId", "createTime"};

namespace {

const std::string OPEN = "<item>";
const std::string CLOSE = "</item>";

// Each record from its "<item>" to its "</item>" and what follows up to the
// next one (a line end in the history's text).
std::vector<std::string> recordsOf(const std::string& text) {
    std::vector<std::string> records;
    size_t at = text.find(OPEN);
    while (at != std::string::npos) {
        const size_t closed = text.find(CLOSE, at);
        if (closed == std::string::npos) {
            records.push_back(text.substr(at));
            break;
        }
        const size_t next = text.find(OPEN, closed);
        records.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return records;
}

// The record's key as one text; empty when a key field is missing.
std::string keyOf(const std::string& record, const std::vector<const char*>& key) {
    std::string joined;
    for (const char* field : key) {
        const std::string open = std::string("<") + field + ">";
        const size_t start = record.find(open);
        if (start == std::string::npos) return "";
        const size_t end = record.find(std::string("</") + field + ">", start);
        if (end == std::string::npos) return "";
        joined += record.substr(start + open.size(), end - start - open.size()) + '\n';
    }
    return joined;
}

}  // namespace

ACE_CString historyNotListedLive(const ACE_CString& live, const ACE_CString& history,
                                 const std::vector<const char*>& key, int32_t& count) {
    std::set<std::string> listed;
    for (const std::string& record : recordsOf(live.c_str())) {
        const std::string name = keyOf(record, key);
        if (!name.empty()) listed.insert(name);
    }
    if (listed.empty()) return history;
    std::string kept;
    count = 0;
    for (const std::string& record : recordsOf(history.c_str())) {
        const std::string name = keyOf(record, key);
        if (!name.empty() && listed.count(name) != 0) continue;
        kept += record;
        ++count;
    }
    return ACE_CString(kept.c_str());
}

}  // namespace lumadmin
