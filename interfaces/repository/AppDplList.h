#ifndef INTERFACES_APPDPLLIST_H
#define INTERFACES_APPDPLLIST_H

#include "interfaces/marshal/WireRecords.h"

#include <ace/CDR_Stream.h>
#include <ace/SString.h>

#include <cstdint>
#include <memory>
#include <vector>

// One stored application package.
struct AppDplEntry {
    ACE_CString packageName;
    ACE_CString packageType;
    ACE_CString consumerId;
    ACE_CString owner;
    ACE_CString fileName;
    // Never filled; travels as the empty text.
    ACE_CString spare;
    ACE_CDR::ULong size = 0;
    // Seconds since 1970.
    ACE_CDR::ULong timeAdded = 0;
};

// A list of stored application packages, in the order appended; the list
// owns its entries. On the wire: the count as a long, then per entry the
// package name, type, consumer id, owner, file name, size, spare text and
// time added (the spare text travels after the size).
class AppDplList {
public:
    AppDplList() = default;
    virtual ~AppDplList() = default;
    AppDplList(const AppDplList&) = delete;
    AppDplList& operator=(const AppDplList&) = delete;

    int32_t getCount() const { return static_cast<int32_t>(entries_.size()); }
    // Null when the position is out of range.
    const AppDplEntry* getEntry(int32_t position) const;
    // Takes over the entry (null is ignored).
    void append(AppDplEntry* entry);

private:
    std::vector<std::unique_ptr<AppDplEntry>> entries_;
};

// A null list is not written (false).
bool operator<<(ACE_OutputCDR& out, const AppDplList* list);
// As the status list's reader: a cut list keeps the entries read whole.
bool operator>>(ACE_InputCDR& in, AppDplList*& list);

template <>
struct corvCDRMarshal::WireRecord<AppDplList> : corvCDRMarshal::StreamedRecord<AppDplList> {};

#endif
