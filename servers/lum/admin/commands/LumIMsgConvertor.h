#ifndef SERVERS_LUM_LUMIMSGCONVERTOR_H
#define SERVERS_LUM_LUMIMSGCONVERTOR_H

#include "Referable.h"

#include <ace/SString.h>

#include <cstdint>

// Rewrites the record text of a view answer (a run of "item" elements, one
// element per field) into the requester's schema version. A convertor does
// not change once made, so threads share it.
class LumIMsgConvertor : public virtual Referable {
public:
    // The converted text into `out`; `out` and `in` may be the same object.
    // Returns 0; it never fails.
    virtual int32_t ConvertedMsg(ACE_CString& out, const ACE_CString& in) = 0;
};

#endif
