#ifndef ORK_PERSISTENCE_EMPTYOUTPUT_H
#define ORK_PERSISTENCE_EMPTYOUTPUT_H

#include "servers/ork/persistence/PersistenceErrors.h"
#include "base/VorAssert.h"
#include "base/VorException.h"

#include <stdexcept>

class ACE_Message_Block;

namespace persistence {

// The check every read starts with: the output pointer must exist and be
// null. A filled one logs the assertion "msg == 0" and raises 0x890088ce.
inline void requireEmptyOutput(ACE_Message_Block** msg, const char* file, long line) {
    if (!msg) throw std::invalid_argument("read without an output pointer");
    if (*msg) {
        vor::assertFailed("msg == 0", file, line);
        vor::throwError(persist_error::OUTPUT_NOT_EMPTY, "", vor::location(file, line));
    }
}

}  // namespace persistence

#define REQUIRE_EMPTY_OUTPUT(msg) persistence::requireEmptyOutput(msg, __FILE__, __LINE__)

#endif
