#include "LumAdminAuditText.h"

#include "ResLog.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace lumadmin {

ACE_CString escapeControls(const ACE_CString& text) {
    ACE_CString escaped;
    for (size_t i = 0; i < text.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            escaped += code;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

ACE_CString auditRecord(int32_t messageId, const ACE_CString& user, const ACE_CString& target,
                        const ACE_CString& errorText) {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char date[32] = "";
    char zone[64] = "";
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%Z", &local);
    char stamp[128];
    std::snprintf(stamp, sizeof stamp, "%s.%03d %s ", date, static_cast<int>(now.tv_usec / 1000), zone);
    return ACE_CString(stamp) + resmngr::catalogueText(messageId, {escapeControls(user), escapeControls(target),
                                                                   escapeControls(errorText)});
}

}  // namespace lumadmin
