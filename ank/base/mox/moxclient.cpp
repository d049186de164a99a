// The load-information client's reply-code map, ISV requests and attempt count.

#include "ank/base/mox/moxclient.h"

#include "ank/base/support/qrt_log.h"

#include <cstdlib>
#include <cstring>

namespace {

struct CodeToError {
    int replyCode;
    int error;
};

// Reply code 2 (wrong master) is handled by the transports; reaching the
// map it means the master was not found.
const CodeToError kReplyErrors[] = {
    {2, 4},    {3, 21},   {4, 10},   {5, 11},   {6, 3},    {7, 6},    {8, 4},    {9, 14},   {10, 15},
    {11, 16},  {12, 19},  {13, 17},  {14, 18},  {15, 56},  {16, 57},  {17, 58},  {18, 59},  {21, 66},
    {22, 64},  {24, 90},  {25, 89},  {26, 101}, {28, 111}, {29, 118}, {30, 119}, {31, 120}, {32, 121},
    {33, 25},  {34, 80},  {35, 122}, {37, 123},
};

const int kIsvRequests[] = {1, 2, 4, 5, 6, 8, 15, 16, 102};

bool allDigits(const char* text) {
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

}  // namespace

extern "C" void setErrFromMoxReply_(int replyCode) {
    for (const CodeToError& entry : kReplyErrors) {
        if (entry.replyCode == replyCode) {
            qserrno = entry.error;
            return;
        }
    }
    qserrno = 10000 + replyCode;
}

extern "C" const char* getISVMode_(void) { return std::getenv("QRT_ISV_MODE"); }

extern "C" int isISVRequest_(int opCode) {
    for (int code : kIsvRequests)
        if (code == opCode) return 1;
    return 0;
}

extern "C" unsigned moxIsvFlagFor_(int opCode) {
    const char* mode = getISVMode_();
    return mode && *mode && isISVRequest_(opCode) ? MOX_ISV_FLAG : 0u;
}

extern "C" int getRetryNum(void) {
    static int attempts = 0;
    if (attempts > 0) return attempts;
    attempts = 1;
    const char* text = std::getenv("QRT_MOX_API_NTRIES");
    if (text) {
        // Digits only, and few enough that the value cannot overflow.
        const long value = allDigits(text) && std::strlen(text) <= 5 ? std::strtol(text, nullptr, 10) : 0;
        if (value >= 1 && value <= 65535) {
            attempts = static_cast<int>(value);
        } else {
            logMessage_(LOG_ERR,
                        "%s: The value you set for QRT_MOX_API_NTRIES <%s> is not valid. Valid values are between 1 "
                        "and 65535. The default value of 1 is being applied instead",
                        "getRetryNum", text);
        }
    }
    if (logclass & (LC_TRACE | LC_COMM)) logMessage_(LOG_DEBUG, "QRT_MOX_API_NTRIES is %d", attempts);
    return attempts;
}
