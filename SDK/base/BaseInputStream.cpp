/*
 * Answers interface queries on an input stream by offering IInputStream to the inherited
 * answerQuery.
 */
#include "BaseInputStream.h"

#include "InterfaceIds.h"

namespace kelo {

int32_t BaseInputStream::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IInputStream, static_cast<IInputStream*>(this)}}, "KeloBaseInputStream");
}

}  // namespace kelo
