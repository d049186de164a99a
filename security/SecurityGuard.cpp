#include "security/SecurityGuard.h"

#include <string>

namespace vor_security {

ACE_CString location(const char* unit, long line) {
    return ACE_CString((std::string(unit) + ":" + std::to_string(line)).c_str());
}

void raise(int32_t code, const char* unit, long line, const vor::ArgList& arguments) {
    vor::throwError(code, ACE_CString(), location(unit, line), arguments);
}

void passOn(int32_t result) {
    if (result >= 0) return;
    IVorErrorInfo* error = vor::takeLastError();
    if (!error) error = new VorErrorInfo(result, ACE_CString(), ACE_CString(), ACE_CString(), vor::ArgList());
    vor::rethrowError(error);
}

}  // namespace vor_security
