/*
 * Answers interface queries on an output stream by offering IOutputStream to the inherited
 * answerQuery.
 */
#include "BaseOutputStream.h"

#include "InterfaceIds.h"

namespace kelo {

int32_t BaseOutputStream::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IOutputStream, static_cast<IOutputStream*>(this)}}, "KeloBaseOutputStream");
}

}  // namespace kelo
