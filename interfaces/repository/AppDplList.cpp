#include "interfaces/repository/AppDplList.h"

#include "common/wire/CdrInput.h"
#include "interfaces/marshal/CountedListInput.h"

#include <cerrno>
#include <new>

const AppDplEntry* AppDplList::getEntry(int32_t position) const {
    if (position < 0 || position >= getCount()) return nullptr;
    return entries_[position].get();
}

void AppDplList::append(AppDplEntry* entry) {
    std::unique_ptr<AppDplEntry> owned(entry);
    if (owned) entries_.push_back(std::move(owned));
}

bool operator<<(ACE_OutputCDR& out, const AppDplList* list) {
    if (list == nullptr) return false;
    out.write_long(list->getCount());
    for (int32_t i = 0; i < list->getCount(); ++i) {
        const AppDplEntry* entry = list->getEntry(i);
        out.write_string(entry->packageName);
        out.write_string(entry->packageType);
        out.write_string(entry->consumerId);
        out.write_string(entry->owner);
        out.write_string(entry->fileName);
        out.write_ulong(entry->size);
        out.write_string(entry->spare);
        out.write_ulong(entry->timeAdded);
    }
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, AppDplList*& list) {
    return readCountedList<AppDplEntry>(in, list, [&in](AppDplEntry& entry) {
        return vor::readText(in, entry.packageName) && vor::readText(in, entry.packageType) &&
               vor::readText(in, entry.consumerId) && vor::readText(in, entry.owner) &&
               vor::readText(in, entry.fileName) && in.read_ulong(entry.size) && vor::readText(in, entry.spare) &&
               in.read_ulong(entry.timeAdded);
    });
}
