#include "servers/tep/daemon/service/SiSystemError.h"

#include <cstring>
#include <string>

namespace tep {

ACE_CString systemErrorText(int32_t number) {
    if (number == 0) return ACE_CString();
    // strerror_r makes up "Unknown error <n>" for numbers it does not know;
    // the description table tells the two apart.
    if (strerrordesc_np(number) == nullptr) return ACE_CString(("System error: " + std::to_string(number)).c_str());
    char buffer[256];
    const char* text = strerror_r(number, buffer, sizeof buffer);
    return ACE_CString(text);
}

}  // namespace tep
