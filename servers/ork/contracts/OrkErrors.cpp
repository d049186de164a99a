/*
 * Rebuilds an error through its getters, so the copy is a VorErrorInfo whatever class the source
 * has.
 */
#include "servers/ork/contracts/OrkErrors.h"

#include "base/VorErrorInfo.h"

namespace orkerrors {

IVorErrorInfo* copyOf(const IVorErrorInfo& error) {
    VorErrorInfo* copy =
        new VorErrorInfo(error.getCode(), error.getLocation(), error.getDetail(), error.getName(), error.getArguments());
    // Data, message and flag are not passed to the constructor, so they follow here.
    copy->setData(error.getData());
    copy->setMessage(error.getMessage());
    copy->setFlag(error.getFlag());
    return copy;
}

}  // namespace orkerrors
