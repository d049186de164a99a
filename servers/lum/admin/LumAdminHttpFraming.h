#ifndef SERVERS_LUM_LUMADMINHTTPFRAMING_H
#define SERVERS_LUM_LUMADMINHTTPFRAMING_H

#include <cstddef>
#include <string>

// Where one HTTP request ends in the bytes a connection has sent so far, so
// that the administration port can collect a whole request before a worker
// serves it. A request is its header (up to the empty line) and a body of
// exactly Content-Length bytes (none without the field).
struct AdminHttpFrame {
    enum State {
        INCOMPLETE,  // more bytes are needed: `length` in all once the header is known, else 0
        COMPLETE,    // the first `length` bytes are one request
        REFUSED      // the request cannot be served: answer `status` and close
    };
    State state = INCOMPLETE;
    size_t length = 0;
    int status = 0;
};

// The limits a request is held to: its header's bytes and its body's.
struct AdminHttpLimits {
    size_t maxHeaderBytes;
    size_t maxBodyBytes;
};

// 400 for a request line that is not "METHOD target HTTP/d.d" (as soon as a
// byte shows it) or a Content-Length that is not one decimal number (or two
// that differ), 413 for a body above the limit, 431 for a header above its limit,
// 411 for a chunked body (the administration clients always send a length).
AdminHttpFrame frameAdminRequest(const std::string& bytes, const AdminHttpLimits& limits);

// The whole answer of a refusal: a status line, no body, "Connection: close".
std::string adminHttpRefusal(int status);
// Sends that refusal once, without waiting (what does not fit is dropped).
void sendAdminRefusal(int socket, int status);

#endif
