#include "OpTerminate.h"

#include "InterfaceIds.h"

namespace kelo {

OpTerminate::OpTerminate() : BaseOperation("OpTerminate", nullptr) {}

int32_t OpTerminate::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out,
                       {{IID_IOperation, static_cast<IOperation*>(this)},
                        {IID_ISysOperation, static_cast<ISysOperation*>(this)}},
                       "KeloOperationManager");
}

}  // namespace kelo
