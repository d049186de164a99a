#include "interfaces/repository/DplStatusList.h"

#include "common/wire/CdrInput.h"
#include "interfaces/marshal/CountedListInput.h"

#include <cerrno>
#include <new>

const DplStatusEntry* DplStatusList::getEntry(int32_t position) const {
    if (position < 0 || position >= getCount()) return nullptr;
    return entries_[position].get();
}

void DplStatusList::append(DplStatusEntry* entry) {
    std::unique_ptr<DplStatusEntry> owned(entry);
    if (owned) entries_.push_back(std::move(owned));
}

void DplStatusList::append(const ACE_CString& hostName, const ACE_CString& text, ACE_CDR::ULong state) {
    std::unique_ptr<DplStatusEntry> entry(new DplStatusEntry());
    entry->hostName = hostName;
    entry->text = text;
    entry->state = state;
    entries_.push_back(std::move(entry));
}

ACE_CString DplStatusList::getStateName(int32_t position) const {
    const DplStatusEntry* entry = getEntry(position);
    return entry ? stateName(entry->state) : "";
}

const char* DplStatusList::stateName(ACE_CDR::ULong state) {
    static const char* const names[] = {"",          "NOT STARTED", "ALLOCATING",  "ALLOCATED",
                                        "WAITING",   "DOWNLOADING", "RUNNING",     "INSTALLED",
                                        "UNINSTALLED", "ERROR",     "CANCELLED"};
    return state < sizeof(names) / sizeof(names[0]) ? names[state] : "";
}

bool operator<<(ACE_OutputCDR& out, const DplStatusList* list) {
    if (list == nullptr) return false;
    out.write_long(list->getCount());
    for (int32_t i = 0; i < list->getCount(); ++i) {
        const DplStatusEntry* entry = list->getEntry(i);
        out.write_string(entry->hostName);
        out.write_string(entry->text);
        out.write_ulong(entry->state);
    }
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, DplStatusList*& list) {
    return readCountedList<DplStatusEntry>(in, list, [&in](DplStatusEntry& entry) {
        return vor::readText(in, entry.hostName) && vor::readText(in, entry.text) && in.read_ulong(entry.state);
    });
}
