#ifndef INTERFACES_DPLSTATUSLIST_H
#define INTERFACES_DPLSTATUSLIST_H

#include "interfaces/marshal/WireRecords.h"

#include <ace/CDR_Stream.h>
#include <ace/SString.h>

#include <cstdint>
#include <memory>
#include <vector>

// The state of one host of a package being installed or removed.
struct DplStatusEntry {
    ACE_CString hostName;
    // The catalogue text of the host's last error; empty when none.
    ACE_CString text;
    // A host state, 0 to 10.
    ACE_CDR::ULong state = 0;
};

// The states of a package's hosts, in the order appended; the list owns its
// entries. On the wire: the count as a long, then per entry the host name,
// the text and the state.
class DplStatusList {
public:
    DplStatusList() = default;
    virtual ~DplStatusList() = default;
    DplStatusList(const DplStatusList&) = delete;
    DplStatusList& operator=(const DplStatusList&) = delete;

    int32_t getCount() const { return static_cast<int32_t>(entries_.size()); }
    // Null when the position is out of range.
    const DplStatusEntry* getEntry(int32_t position) const;
    // Takes over the entry (null is ignored).
    void append(DplStatusEntry* entry);
    void append(const ACE_CString& hostName, const ACE_CString& text, ACE_CDR::ULong state);
    // The name of the entry's state; empty out of range.
    ACE_CString getStateName(int32_t position) const;

    // "NOT STARTED" for 1 to "CANCELLED" for 10; empty for 0 and above 10.
    static const char* stateName(ACE_CDR::ULong state);

private:
    std::vector<std::unique_ptr<DplStatusEntry>> entries_;
};

// A null list is not written (false).
bool operator<<(ACE_OutputCDR& out, const DplStatusList* list);
// Reads a new list into the target. A count that cannot be read leaves the
// target null; an entry that cannot be read ends the list with the entries
// read before it, and the result is false. ENOMEM when memory runs out.
bool operator>>(ACE_InputCDR& in, DplStatusList*& list);

template <>
struct corvCDRMarshal::WireRecord<DplStatusList> : corvCDRMarshal::StreamedRecord<DplStatusList> {};

#endif
