#ifndef ANK_BASE_QS_INTERNAL_H
#define ANK_BASE_QS_INTERNAL_H

// Shared by the cluster query files: record coders in the client's coder
// form, and name lists that own their texts.

#include "mox_records.h"

namespace qsimpl {

template <typename R, int (*Coder)(XDR*, R*, QrtHeader*)>
int msgCoder(XDR* xdrs, void* record, QrtHeader* header) {
    return Coder(xdrs, static_cast<R*>(record), header);
}

// One block holding count pointers and copies of the texts they point to;
// released with free(). none for an empty list; *failed set when the block
// cannot be allocated.
char** ownedNameList(char* const* names, int count, bool* failed);

// The name at index in a table of count names, else "unknown".
const char* nameOrUnknown(const moxName_t* names, int count, int index);

}  // namespace qsimpl

#endif
