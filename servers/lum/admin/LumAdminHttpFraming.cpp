/*
 * Decides from the bytes received so far whether an HTTP request is malformed, still incomplete or
 * wholly there, and builds the short answer for a refused one. frameAdminRequest keeps no state:
 * it starts from the first byte on each call, so the caller passes the whole buffer again as it
 * grows. It checks the request line, then the header's size, then the fields that determine the
 * body's length. The first failed check decides the status.
 */
#include "servers/lum/admin/LumAdminHttpFraming.h"

#include <sys/socket.h>

#include <cctype>
#include <cstring>

namespace {

const char HEADER_END[] = "\r\n\r\n";
// 19 digits always fit in 64 bits; any longer length is refused as too large.
const size_t MAX_LENGTH_DIGITS = 19;

// Only the text is lowered, so name must be given in lower case.
bool equalsIgnoringCase(const std::string& text, size_t from, size_t length, const char* name) {
    if (length != std::strlen(name)) return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[from + i])) != name[i]) return false;
    return true;
}

// The word must be in lower case here too, since it is sought in a lowered copy.
bool containsIgnoringCase(const std::string& text, const char* word) {
    std::string lower(text);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower.find(word) != std::string::npos;
}

// A text of nothing but blanks becomes empty, which the Content-Length check relies on to refuse a
// field without a value.
std::string trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    return text.substr(first, last - first);
}

bool isTokenCharacter(unsigned char ch) {
    return std::isalnum(ch) || std::strchr("!#$%&'*+-.^_`|~", ch) != nullptr;
}

// "METHOD target HTTP/d.d" (RFC 9112 3), one space apart, the target visible ASCII.
bool isRequestLine(const std::string& line) {
    const size_t firstSpace = line.find(' ');
    // With no space at all, firstSpace + 1 wraps round to 0 and this search finds nothing either;
    // the next test refuses both cases.
    const size_t secondSpace = line.find(' ', firstSpace + 1);
    if (firstSpace == 0 || firstSpace == std::string::npos || secondSpace == std::string::npos) return false;
    for (size_t i = 0; i < firstSpace; ++i)
        if (!isTokenCharacter(static_cast<unsigned char>(line[i]))) return false;
    if (secondSpace == firstSpace + 1) return false;
    for (size_t i = firstSpace + 1; i < secondSpace; ++i)
        if (line[i] < '!' || line[i] > '~') return false;
    // A further space ends up in the version and breaks its length of 8: "GET /  HTTP/1.1" leaves
    // " HTTP/1.1", 9 characters.
    const std::string version = line.substr(secondSpace + 1);
    return version.size() == 8 && version.compare(0, 5, "HTTP/") == 0 && std::isdigit(version[5]) &&
           version[6] == '.' && std::isdigit(version[7]);
}

// A request line can be seen to be wrong from its first byte that no
// request line holds, before its end arrives.
bool mayStartRequestLine(const std::string& bytes) {
    // No bytes at all pass, so a connection that has sent nothing yet is not refused.
    for (char ch : bytes)
        if (ch != ' ' && (ch < '!' || ch > '~')) return false;
    return true;
}

AdminHttpFrame refused(int status) {
    AdminHttpFrame frame;
    frame.state = AdminHttpFrame::REFUSED;
    frame.status = status;
    return frame;
}

}  // namespace

AdminHttpFrame frameAdminRequest(const std::string& bytes, const AdminHttpLimits& limits) {
    const size_t lineEnd = bytes.find("\r\n");
    if (lineEnd == std::string::npos ? !mayStartRequestLine(bytes) : !isRequestLine(bytes.substr(0, lineEnd)))
        return refused(400);
    const size_t end = bytes.find(HEADER_END);
    if (end == std::string::npos) {
        // Checking before the header has ended bounds what a client can make the caller collect;
        // the same test below covers a header that arrives whole.
        if (bytes.size() > limits.maxHeaderBytes) return refused(431);
        return AdminHttpFrame();
    }
    const size_t headerLength = end + std::strlen(HEADER_END);
    if (headerLength > limits.maxHeaderBytes) return refused(431);

    bool hasLength = false;
    unsigned long long bodyLength = 0;
    // Field lines follow the request line; each ends in CRLF.
    size_t line = lineEnd;
    // Here line is the position of the CRLF before the field. "GET / HTTP/1.1" followed directly
    // by the blank line has lineEnd and end both at 14, so the loop does not run.
    while (line < end) {
        const size_t start = line + 2;
        const size_t next = bytes.find("\r\n", start);
        const size_t colon = bytes.find(':', start);
        // A colon past next belongs to a later line or to the body.
        if (colon != std::string::npos && colon < next) {
            const std::string value = trimmed(bytes.substr(colon + 1, next - colon - 1));
            if (equalsIgnoringCase(bytes, start, colon - start, "content-length")) {
                if (value.empty()) return refused(400);
                for (char ch : value)
                    if (ch < '0' || ch > '9') return refused(400);
                // Leading zeros do not count: "00042" has 2 digits and "000" has none. This keeps
                // stoull within its range, where it would otherwise throw.
                size_t digits = value.find_first_not_of('0');
                digits = digits == std::string::npos ? 0 : value.size() - digits;
                if (digits > MAX_LENGTH_DIGITS) return refused(413);
                const unsigned long long length = std::stoull(value);
                // A repeated length is accepted if its value agrees, so 5 and 005 pass while 5 and
                // 6 are refused.
                if (hasLength && length != bodyLength) return refused(400);
                hasLength = true;
                bodyLength = length;
            } else if (equalsIgnoringCase(bytes, start, colon - start, "transfer-encoding") &&
                       containsIgnoringCase(value, "chunked")) {
                return refused(411);
            }
        }
        line = next;
    }
    // The body is held to its limit before the lengths are added up. Without a Content-Length it
    // counts as empty.
    if (bodyLength > limits.maxBodyBytes) return refused(413);
    AdminHttpFrame frame;
    // The length is set even while bytes are missing. A header of 120 bytes with a body of 30
    // gives 150: with 130 received the frame stays incomplete, with 160 it is complete and the
    // last 10 bytes lie beyond it.
    frame.length = headerLength + static_cast<size_t>(bodyLength);
    if (bytes.size() >= frame.length) frame.state = AdminHttpFrame::COMPLETE;
    return frame;
}

// A status not listed keeps the reason of 400. The empty body is announced by its length, so the
// client need not wait for more.
std::string adminHttpRefusal(int status) {
    const char* reason = "Bad Request";
    switch (status) {
        case 408: reason = "Request Timeout"; break;
        case 411: reason = "Length Required"; break;
        case 413: reason = "Payload Too Large"; break;
        case 431: reason = "Request Header Fields Too Large"; break;
        case 503: reason = "Service Unavailable"; break;
        default: break;
    }
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// One attempt that neither blocks nor raises SIGPIPE; its result is ignored, so the answer may be
// lost. Closing the socket is left to the caller.
void sendAdminRefusal(int socket, int status) {
    const std::string answer = adminHttpRefusal(status);
    (void)!::send(socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}
