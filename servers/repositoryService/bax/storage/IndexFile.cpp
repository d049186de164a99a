/*
 * Holds one area's package index as raw text lines and parses them only when asked. The
 * constructor loads the lines, lookups find a line by name and cut it at "|", and changes rebuild
 * a whole line in memory; nothing reaches the disk until writeServiceFile. A deleted package
 * remains as a line with its flag set, so a caller that wants live packages has to test the flag.
 * A failed read blocks writing until a later read succeeds.
 */
#include "servers/repositoryService/bax/storage/IndexFile.h"

#include "servers/repositoryService/bax/storage/IndexLine.h"
#include "base/TextUtil.h"
#include "common/logging/VorTraceDebugger.h"
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace {

// A size field: files beyond 2 GiB keep their size (64 bits); 0 when the
// field holds no number.
int64_t sizeOf(const ACE_CString& field) {
    // strtoll reports overflow through errno but never clears it, so an old ERANGE would turn a
    // good size into 0. A value out of range gives 0, and "12x" gives 12.
    errno = 0;
    const long long value = std::strtoll(field.c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : static_cast<int64_t>(value);
}

VOR_LOGGER_REF(indexFileLogger, "BAX.IndexFile")

// The position of the deleted field, counted from 0.
constexpr size_t DELETED_FIELD = 5;

// The line's fields, in order.
std::vector<ACE_CString> fieldsOf(const ACE_CString& entry) {
    std::vector<ACE_CString> fields;
    ACE_CString rest = entry;
    ACE_CString field;
    while (indexline::takeField(rest, field)) fields.push_back(field);
    // What is left after the last "|" is a field too: "a|b|c" gives a and b in the loop and c
    // here. An empty line therefore gives one empty field, and the result is never empty.
    fields.push_back(rest);
    return fields;
}

// The name of an entry up to its first ".type_" (the whole name without one).
ACE_CString withoutType(const ACE_CString& name) {
    ACE_CString::size_type type = name.find(".type_");
    return type == ACE_CString::npos ? name : name.substring(0, type);
}

}  // namespace

IndexFile::IndexFile(const ACE_CString& directory) : directory_(directory) {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::IndexFile()");
    // The result is not passed on, since a constructor returns nothing. A failed read is
    // remembered in readFailed_, and lookups work on whatever lines were obtained.
    readServiceFile();
}

IndexFile::~IndexFile() = default;

int IndexFile::readServiceFile() {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::readServiceFile()");
    // Leaves before entries_ and readFailed_ are touched, so lines already in memory stay as they
    // are.
    if (directory_.length() == 0) return -1;
    bool failed = false;
    entries_ = baxmanagerutils::readLinesFromFile(indexline::fileIn(directory_, ".index"), &failed);
    readFailed_ = failed;
    return failed ? -1 : 0;
}

int IndexFile::writeServiceFile() {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::writeServiceFile()");
    // Lines read only in part would replace the whole file and lose the rest.
    if (directory_.length() == 0 || readFailed_) return -1;
    return baxmanagerutils::writeLinesToFile(indexline::fileIn(directory_, ".index"), entries_);
}

int IndexFile::getNumEntries() const {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::getNumEntries()");
    return static_cast<int>(entries_.size());
}

ACE_CString IndexFile::getNameFromEntry(const ACE_CString& entry) const {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::getNameFromEntry()");
    return indexline::nameOf(entry);
}

bool IndexFile::getFlagFromEntry(const ACE_CString& entry) const {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::getFlagFromEntry()");
    std::vector<ACE_CString> fields = fieldsOf(entry);
    // A line with fewer than six fields has no flag and counts as live. In
    // "editor|1.0|ed.zip|0|root|1|2048|0" position 5 holds "1", so that entry is deleted.
    return fields.size() > DELETED_FIELD && toLong(fields[DELETED_FIELD]) != 0;
}

// The pointer leads into entries_, so it must not be used after a line has been added, erased or
// read again.
const ACE_CString* IndexFile::entryOf(const ACE_CString& name) const {
    int position = indexline::findLine(entries_, name);
    return position < 0 ? nullptr : &entries_[static_cast<size_t>(position)];
}

int IndexFile::doesEntryExist(const ACE_CString& name) const {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::doesEntryExist()");
    const ACE_CString* entry = entryOf(name);
    return entry && !getFlagFromEntry(*entry) ? 1 : 0;
}

int IndexFile::doesEntryExistAnyOS(const ACE_CString& name) const {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::doesEntryExistAnyOS()");
    // Goes through all lines instead of stopping at the first match, because several types can
    // share one name and a deleted one must not hide a live one behind it.
    for (const ACE_CString& entry : entries_)
        if (withoutType(indexline::nameOf(entry)) == name && !getFlagFromEntry(entry)) return 1;
    return 0;
}

ACE_CString IndexFile::getEntryAnyCase(const ACE_CString& name) const {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::getEntryAnyCase()");
    for (const ACE_CString& entry : entries_) {
        ACE_CString stored = indexline::nameOf(entry);
        // Equal length is required first; without it strncasecmp over the shorter name would
        // accept "edit" for "editor". A deleted match is passed over and the search goes on.
        if (stored.length() == name.length() && ::strncasecmp(stored.c_str(), name.c_str(), name.length()) == 0 &&
            !getFlagFromEntry(entry))
            return stored;
    }
    return ACE_CString();
}

ACE_CString IndexFile::getVersionByName(const ACE_CString& name) const {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::getVersionByName()");
    const ACE_CString* entry = entryOf(name);
    // "0" means there is no entry, while an entry too short to hold a version gives the empty
    // string.
    if (!entry) return "0";
    std::vector<ACE_CString> fields = fieldsOf(*entry);
    return fields.size() > 1 ? fields[1] : ACE_CString();
}

int IndexFile::getServiceEntryByName(const ACE_CString& name, ACE_CString& version, ACE_CString& fileName,
                                     int32_t& timeAdded, ACE_CString& owner, bool& deleted, int64_t& size,
                                     int32_t& linkCount, std::vector<ACE_CString>& links) const {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::getServiceEntryByName()");
    const ACE_CString* entry = entryOf(name);
    // An empty line can be found here when the name itself is empty, as a line without "|" has the
    // empty name.
    if (!entry || entry->length() == 0) return -1;

    // Each successful takeField shortens rest by one field. Once a call fails, rest holds no "|"
    // and the later ones fail as well, so the remaining values keep what the caller put in;
    // callers therefore set defaults beforehand.
    ACE_CString rest = *entry;
    ACE_CString field;
    indexline::takeField(rest, field);  // the name
    if (indexline::takeField(rest, field)) version = field;
    if (indexline::takeField(rest, field)) fileName = field;
    if (indexline::takeField(rest, field)) timeAdded = toLong(field);
    if (indexline::takeField(rest, field)) owner = field;
    if (indexline::takeField(rest, field)) deleted = toLong(field) != 0;
    if (indexline::takeField(rest, field)) size = sizeOf(field);
    // The count ends the line when there are no links, so it is then read from rest. With "2|a|b"
    // left, the count is 2, the first pass takes a, and the second finds no further "|", adds the
    // rest b and ends the loop.
    bool more = indexline::takeField(rest, field);
    linkCount = toLong(more ? field : rest);
    // The links present, at most as many as the count says: a count larger
    // than the line holds reads no invented entries.
    for (int32_t i = 0; more && i < linkCount; ++i) {
        more = indexline::takeField(rest, field);
        // Links are added to whatever the vector already holds, so callers pass an empty one.
        links.push_back(more ? field : rest);
    }
    return 0;
}

int32_t IndexFile::getLinkCountByName(const ACE_CString& name) const {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::getLinkCountByName()");
    const ACE_CString* entry = entryOf(name);
    if (!entry) return 0;
    std::vector<ACE_CString> fields = fieldsOf(*entry);
    // Position 7 is the count, the eighth field; a shorter line reads as no links.
    return fields.size() > 7 ? toLong(fields[7]) : 0;
}

int IndexFile::addServiceEntry(const ACE_CString& name, const ACE_CString& version, const ACE_CString& fileName,
                               int32_t timeAdded, const ACE_CString& owner, bool deleted, int64_t size,
                               int32_t linkCount, const std::vector<ACE_CString>* links) {
    static const char* const scope = "IndexFile::addServiceEntry()";
    VorTraceDebugger trace(indexFileLogger(), scope);
    // All text fields are tested before anything changes, so a refusal leaves the old entry of the
    // name in place. The numbers and the flag are formatted here and need no test.
    bool refused = indexline::breaksLine(name) || indexline::breaksLine(version) || indexline::breaksLine(fileName) ||
                   indexline::breaksLine(owner);
    if (links)
        for (const ACE_CString& link : *links) refused = refused || indexline::breaksLine(link);
    if (refused) {
        LOG4CXX_DEBUG(indexFileLogger(), scope << ": a field holds \"|\", CR, LF or NUL; the entry is not stored");
        return -1;
    }

    // The order has to match the one getServiceEntryByName reads and DELETED_FIELD counts. One
    // live package with one link gives "editor|1.0|ed.zip|0|root|0|2048|1|mail".
    ACE_CString line = name + "|" + version + "|" + fileName + "|" + toString(timeAdded) + "|" + owner + "|" +
                       (deleted ? "1" : "0") + "|" + toString(static_cast<long long>(size)) + "|" + toString(linkCount);
    if (links)
        for (const ACE_CString& link : *links) line += "|" + link;
    // Lookups take the first line of a name, so an old line left in place would hide the new one
    // at the end.
    removeServiceEntryByName(name);
    entries_.push_back(line);
    return 0;
}

int IndexFile::removeServiceEntryByName(const ACE_CString& name) {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::removeServiceEntryByName()");
    int position = indexline::findLine(entries_, name);
    // Erases the first line of the name only, and an absent name is no error. Later lines move up,
    // so positions found earlier no longer hold.
    if (position >= 0) entries_.erase(entries_.begin() + position);
    return 0;
}

int IndexFile::deleteServiceByName(const ACE_CString& name) {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::deleteServiceByName()");
    ACE_CString version, fileName, owner;
    // These defaults fill in for fields that a short line lacks, so the rewritten line has all of
    // them.
    int32_t timeAdded = 0, linkCount = 0;
    int64_t size = 0;
    bool deleted = false;
    std::vector<ACE_CString> links;
    if (getServiceEntryByName(name, version, fileName, timeAdded, owner, deleted, size, linkCount, links) != 0)
        return -1;
    // addServiceEntry drops the old line, so every field, the links included, has to be read
    // beforehand and handed back; only the flag changes to true.
    return addServiceEntry(name, version, fileName, timeAdded, owner, true, size, linkCount, &links);
}

std::vector<ACE_CString> IndexFile::getPackageNameList() const {
    VorTraceDebugger trace(indexFileLogger(), "IndexFile::getPackageNameList()");
    std::vector<ACE_CString> names;
    // Gives one name per line without filtering, so a line without "|" adds an empty name and a
    // repeated name appears again.
    for (const ACE_CString& entry : entries_) names.push_back(indexline::nameOf(entry));
    return names;
}
