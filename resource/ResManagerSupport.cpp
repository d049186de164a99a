/*
 * Gives the resource manager's units one logger, one way to raise errors and argument lists for
 * failed argument tests, in which the argument's name fills both the first and the third place.
 */
#include "resource/ResManagerSupport.h"

#include "resource/ResLog.h"
#include "base/VorException.h"

namespace resmngr {

log4cxx::LoggerPtr managerLogger() {
    // Looked up on the first call and kept afterwards.
    static log4cxx::LoggerPtr instance = logger("RUDResManager");
    return instance;
}

void raise(int32_t code, const ACE_CString& location, const vor::ArgList& arguments) {
    vor::throwError(code, ACE_CString(), location, arguments);
}

vor::ArgList emptyTextArguments(const char* argument, const char* operation) {
    return vor::ArgList{argument, operation, argument, "a empty string", "a string with content"};
}

vor::ArgList nullObjectArguments(const char* argument, const char* operation) {
    return vor::ArgList{argument, operation, argument, "NULL", "a valid object"};
}

}  // namespace resmngr
