#ifndef INTERFACES_REPOSITORYAPPLIST_H
#define INTERFACES_REPOSITORYAPPLIST_H

#include "interfaces/marshal/WireRecords.h"

#include <ace/CDR_Stream.h>
#include <ace/SString.h>

#include <cstdint>
#include <ostream>
#include <vector>

// The repository's list of stored packages, as two of its answers carry it.
// Held in columns: entry i is the i-th element of every column. An index is
// out of range when it is negative or not below the count; the accessors
// then answer "", 0, -1 or true as each says.
class RepositoryAppList {
public:
    typedef std::vector<ACE_CString> Names;

    RepositoryAppList() = default;

    // Note the order: the user name comes after the creation time.
    void addEntry(const ACE_CString& version, const ACE_CString& packageName, const Names& applications,
                  const ACE_CString& consumerId, const ACE_CString& moduleFileName, uint32_t size,
                  int32_t createTime, const ACE_CString& userName, bool removed);
    // Replaces every field of entry i; nothing when i is out of range.
    void setEntry(int32_t i, const ACE_CString& version, const ACE_CString& packageName, const Names& applications,
                  const ACE_CString& consumerId, const ACE_CString& moduleFileName, uint32_t size,
                  int32_t createTime, const ACE_CString& userName, bool removed);

    int32_t getCount() const { return count_; }
    // Sets the count without adding entries (the reader's first step).
    void setCount(int32_t count) { count_ = count; }

    ACE_CString getVersion(int32_t i) const;
    ACE_CString getPackageName(int32_t i) const;
    ACE_CString getConsumerId(int32_t i) const;
    ACE_CString getUserName(int32_t i) const;
    // The archive's file name.
    ACE_CString getModuleName(int32_t i) const;
    // 0 for an entry without applications or out of range.
    int32_t getApplicationCount(int32_t i) const;
    // "" when either index is out of range.
    ACE_CString getApplication(int32_t i, int32_t j) const;
    uint32_t getSize(int32_t i) const;       // 0 out of range
    int32_t getCreateTime(int32_t i) const;  // -1 out of range
    bool isRemoved(int32_t i) const;         // true out of range

    // An entry that is not removed has both that package name and that version.
    bool hasEntry(const ACE_CString& packageName, const ACE_CString& version) const;
    // The version of the first entry of that package, removed or not; "0" for none.
    ACE_CString findVersion(const ACE_CString& packageName) const;

    // Column widths for a table of the entries that are not removed: the
    // longest text of each column, the decimal digits of the largest size
    // (1 when there is none), and the length of the first entry's creation
    // time as ctime text (0 for an empty list).
    size_t getConsumerIdWidth() const;
    size_t getUserNameWidth() const;
    size_t getPackageNameWidth() const;
    size_t getModuleNameWidth() const;
    size_t getApplicationWidth() const;
    size_t getSizeWidth() const;
    size_t getCreateTimeWidth() const;

    // "Total Packages =  '<count>'", then three tab lines per entry.
    void print(std::ostream& out) const;

    // The reader's column appends: a value for an index not below the
    // count is ignored; an application goes to the last entry begun.
    void appendVersion(const ACE_CString& value);
    void appendPackageName(const ACE_CString& value);
    void beginApplications();
    void appendApplication(const ACE_CString& value);
    void appendConsumerId(const ACE_CString& value);
    void appendUserName(const ACE_CString& value);
    void appendModuleName(const ACE_CString& value);
    void appendSize(uint32_t value);
    void appendCreateTime(int32_t value);
    void appendRemoved(bool value);

private:
    bool inRange(int32_t i) const { return i >= 0 && i < count_; }
    template <class T>
    void appendTo(std::vector<T>& column, const T& value);
    template <class Field>
    size_t widest(Field field) const;

    int32_t count_ = 0;
    std::vector<ACE_CString> versions_;
    std::vector<ACE_CString> packageNames_;
    std::vector<Names> applications_;
    std::vector<ACE_CString> consumerIds_;
    std::vector<ACE_CString> userNames_;
    std::vector<ACE_CString> moduleNames_;
    std::vector<uint32_t> sizes_;
    std::vector<int32_t> createTimes_;
    std::vector<bool> removed_;
};

// Long count, then per entry: version, package name, Long n and n
// application names, consumer id, user name, archive name, ULong size,
// ULong creation time, ULong removed (written 0 or 1). Stops at the first
// failing write; a null list cannot be written.
bool operator<<(ACE_OutputCDR& out, const RepositoryAppList* list);
// A new list into the target. A list that does not read whole (also a
// negative count, or one larger than the bytes left could hold) is deleted
// and the target left null: absent as a whole. Any non-zero removed value
// reads as true.
bool operator>>(ACE_InputCDR& in, RepositoryAppList*& list);

template <>
struct corvCDRMarshal::WireRecord<RepositoryAppList> : corvCDRMarshal::StreamedRecord<RepositoryAppList> {
    static bool write(ACE_OutputCDR& out, const RepositoryAppList* list) { return list != nullptr && (out << list); }
};

#endif
