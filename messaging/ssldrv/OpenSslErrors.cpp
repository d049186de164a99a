/*
 * Turns OpenSSL's per-thread error queue into text, either by peeking at the newest entry or by
 * draining the queue into a caller's bounded buffer.
 */
#include "messaging/ssldrv/OpenSslErrors.h"

#include <openssl/err.h>

#include <cstring>

namespace tranzoSslTcpDrv {

std::string latestOpenSslError() {
    unsigned long code = ERR_peek_last_error();
    if (code == 0) return std::string();
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    return text;
}

bool takeQueuedOpenSslErrors(char* buffer, size_t size) {
    bool any = false;
    // Appending starts at the existing NUL, so buffer must already hold a terminated string, even
    // an empty one.
    size_t used = std::strlen(buffer);
    unsigned long code;
    while ((code = ERR_get_error()) != 0) {
        any = true;
        char text[256];
        ERR_error_string_n(code, text, sizeof(text));
        size_t length = std::strlen(text);
        // The line and its line feed, or as much as fits before the NUL.
        for (size_t i = 0; i <= length && used + 1 < size; ++i) buffer[used++] = i < length ? text[i] : '\n';
        buffer[used] = '\0';
    }
    return any;
}

}  // namespace tranzoSslTcpDrv
