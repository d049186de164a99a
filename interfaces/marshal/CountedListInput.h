#ifndef INTERFACES_COUNTEDLISTINPUT_H
#define INTERFACES_COUNTEDLISTINPUT_H

#include <ace/CDR_Stream.h>

#include <cerrno>
#include <memory>
#include <new>

// Reads a list sent as a count and that many entries into a new List
// (handed back even when reading fails, so the caller frees what came).
// Entries are read one at a time, nothing reserved by the count: a count
// larger than the entries present keeps the ones that are there.
template <class Entry, class List, class ReadEntry>
bool readCountedList(ACE_InputCDR& in, List*& list, ReadEntry readEntry) {
    list = nullptr;
    ACE_CDR::Long count = 0;
    if (!in.read_long(count)) return false;
    list = new (std::nothrow) List();
    if (list == nullptr) {
        errno = ENOMEM;
        return false;
    }
    if (count < 0) return false;
    try {
        for (ACE_CDR::Long i = 0; i < count; ++i) {
            std::unique_ptr<Entry> entry(new Entry());
            if (!readEntry(*entry)) return false;
            list->append(entry.release());
        }
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    return in.good_bit();
}

#endif
