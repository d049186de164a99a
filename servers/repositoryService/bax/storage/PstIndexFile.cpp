/*
 * Mirrors a ".persist" index in memory as raw text lines, which are parsed again on each lookup.
 * Construction loads the lines; lookups find a package's line and split it into host records, and
 * additions build a fresh line that takes the old one's place. Edits touch only the line list, so
 * a caller finishes a series of them with writeServiceFile. A read that failed part-way blocks
 * that write until a later read succeeds.
 */
#include "servers/repositoryService/bax/storage/PstIndexFile.h"

#include "servers/repositoryService/bax/storage/IndexLine.h"
#include "base/TextUtil.h"
#include "common/logging/VorTraceDebugger.h"
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

namespace {

VOR_LOGGER_REF(pstIndexFileLogger, "BAX.IndexFile")

}  // namespace

// The result of the read is dropped here; a failed read stays visible through readFailed_, which
// writeServiceFile checks.
PstIndexFile::PstIndexFile(const ACE_CString& directory) : directory_(directory) {
    VorTraceDebugger trace(pstIndexFileLogger(), "PstIndexFile::PstIndexFile()");
    readServiceFile();
}

PstIndexFile::~PstIndexFile() = default;

int PstIndexFile::readServiceFile() {
    VorTraceDebugger trace(pstIndexFileLogger(), "PstIndexFile::readServiceFile()");
    if (directory_.length() == 0) return -1;
    bool failed = false;
    // The lines are replaced even when the read fails, so lookups then answer from whatever part
    // was read. A missing file does not count as a failure, which lets a later write create it.
    entries_ = baxmanagerutils::readLinesFromFile(indexline::fileIn(directory_, ".persist"), &failed);
    readFailed_ = failed;
    return failed ? -1 : 0;
}

int PstIndexFile::writeServiceFile() {
    VorTraceDebugger trace(pstIndexFileLogger(), "PstIndexFile::writeServiceFile()");
    // Lines read only in part would replace the whole file and lose the rest.
    if (directory_.length() == 0 || readFailed_) return -1;
    return baxmanagerutils::writeLinesToFile(indexline::fileIn(directory_, ".persist"), entries_);
}

int PstIndexFile::getNumEntries() const {
    VorTraceDebugger trace(pstIndexFileLogger(), "PstIndexFile::getNumEntries()");
    return static_cast<int>(entries_.size());
}

ACE_CString PstIndexFile::getNameFromEntry(const ACE_CString& entry) const {
    VorTraceDebugger trace(pstIndexFileLogger(), "PstIndexFile::getNameFromEntry()");
    return indexline::nameOf(entry);
}

int PstIndexFile::doesEntryExist(const ACE_CString& package) const {
    VorTraceDebugger trace(pstIndexFileLogger(), "PstIndexFile::doesEntryExist()");
    return indexline::findLine(entries_, package) >= 0 ? 1 : 0;
}

// Adds to the table without clearing it, and a host already there gets the new record. For
// "app|2|a|100|1|ok|b|200|0|done" the first group takes a, 100, 1 and "ok"; in the second no
// separator follows "done", so the text comes from what is left of the line and the loop ends.
int PstIndexFile::readLine(const ACE_CString& line, HMHostTable& hosts) {
    if (line.length() == 0) return -1;
    ACE_CString rest = line;
    ACE_CString field;
    indexline::takeField(rest, field);                 // the package
    if (!indexline::takeField(rest, field)) return 0;  // no hosts follow the count
    const int32_t count = toLong(field);
    // A group is read only while its host, time and state are there: a count
    // larger than the line holds makes no empty records.
    for (int32_t i = 0; i < count; ++i) {
        ACE_CString host, time, state, text;
        if (!indexline::takeField(rest, host) || !indexline::takeField(rest, time) ||
            !indexline::takeField(rest, state))
            break;
        const bool more = indexline::takeField(rest, text);
        if (!more) text = rest;
        std::unique_ptr<HMElement> record(new HMElement);
        record->state = toLong(state);
        record->time = toLong(time);
        record->text = text;
        hosts[host] = std::move(record);
        if (!more) break;
    }
    return 0;
}

int PstIndexFile::getServiceEntryByName(const ACE_CString& package, HMHostTable& hosts) const {
    VorTraceDebugger trace(pstIndexFileLogger(), "PstIndexFile::getServiceEntryByName()");
    // An unknown package leaves the caller's table as it was, which the single-host
    // addServiceEntry relies on.
    int position = indexline::findLine(entries_, package);
    if (position < 0) return -1;
    return readLine(entries_[static_cast<size_t>(position)], hosts);
}

int PstIndexFile::getServiceEntryByName(HMPackageTable& packages) const {
    VorTraceDebugger trace(pstIndexFileLogger(), "PstIndexFile::getServiceEntryByName()");
    if (entries_.empty()) return -1;
    for (const ACE_CString& entry : entries_) {
        HMHostTable hosts;
        // The result is not needed: a line without hosts still gives its package an empty table.
        // If two lines carry one name, the later line's table replaces the earlier one.
        readLine(entry, hosts);
        packages[indexline::nameOf(entry)] = std::move(hosts);
    }
    return 0;
}

int PstIndexFile::addServiceEntry(const ACE_CString& package, const HMHostTable& hosts) {
    static const char* const scope = "PstIndexFile::addServiceEntry()";
    VorTraceDebugger trace(pstIndexFileLogger(), scope);
    // Everything is checked before any line is touched, so a refusal keeps the package's old line.
    // Each host in the table must have a record, as both loops dereference it. Time, state and
    // count need no check because they are written as numbers.
    bool refused = indexline::breaksLine(package);
    for (const auto& host : hosts)
        refused = refused || indexline::breaksLine(host.first) || indexline::breaksLine(host.second->text);
    if (refused) {
        LOG4CXX_DEBUG(pstIndexFileLogger(), scope << ": a field holds \"|\", CR, LF or NUL; the entry is not stored");
        return -1;
    }

    // The count comes first so that readLine knows how many groups to expect. One host "a" with
    // time 100, state 1 and text "ok" gives "app|1|a|100|1|ok".
    ACE_CString line = package + "|" + toString(static_cast<unsigned long>(hosts.size()));
    for (const auto& host : hosts) {
        // The file's time field is a signed 32-bit number.
        const int32_t time = static_cast<int32_t>(host.second->time);
        line += "|" + host.first + "|" + toString(time) + "|" + toString(host.second->state) + "|" + host.second->text;
    }
    // Removing the old line before appending keeps one line per package.
    removeServiceEntryByName(package);
    entries_.push_back(line);
    return 0;
}

int PstIndexFile::addServiceEntry(const ACE_CString& package, const ACE_CString& host, time_t time, int32_t state,
                                  const ACE_CString& text) {
    VorTraceDebugger trace(pstIndexFileLogger(), "PstIndexFile::addServiceEntry()");
    HMHostTable hosts;
    // The result is ignored on purpose: for a new package the table stays empty and the line is
    // built with this one host.
    getServiceEntryByName(package, hosts);
    // The lookup creates an empty slot for a new host, hence the test for a missing record. Only
    // the local table changes here, so a refusal below leaves the stored line alone.
    std::unique_ptr<HMElement>& record = hosts[host];
    if (!record) record.reset(new HMElement);
    record->text = text;
    record->state = state;
    record->time = time;
    record->resource = nullptr;
    record->uninstall = false;
    return addServiceEntry(package, hosts);
}

int PstIndexFile::removeServiceEntryByName(const ACE_CString& package) {
    VorTraceDebugger trace(pstIndexFileLogger(), "PstIndexFile::removeServiceEntryByName()");
    int position = indexline::findLine(entries_, package);
    // Erasing closes the gap, so the other lines keep their file order.
    if (position >= 0) entries_.erase(entries_.begin() + position);
    return 0;
}

std::vector<ACE_CString> PstIndexFile::getPackageNameList() const {
    VorTraceDebugger trace(pstIndexFileLogger(), "PstIndexFile::getPackageNameList()");
    std::vector<ACE_CString> names;
    for (const ACE_CString& entry : entries_) names.push_back(indexline::nameOf(entry));
    return names;
}
