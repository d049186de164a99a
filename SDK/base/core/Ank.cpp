#include "SDK/base/core/Ank.h"

#include "SDK/base/core/AnkLibParamsArrayIPV4.h"
#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/core/KeloInternalUtils.h"
#include "base/ResourceFile.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kelo {

namespace {
const char ANK_UNIT[] = "AnkAPIWrapper";
const char LUM_SDK[] = "LUM_SDK";

VOR_LOGGER_REF(ankLogger, "api.base.AnkAPIWrapper")

// What a cluster-aware orchestration library takes to open a handle for a
// cluster file; the single-host library reads no argument of rud_open.
struct ClusterFileRecord {
    const char* clusterFile;
    const char* reserved;
};

int32_t rudErrno() { return *__rud_errno_location(); }

void logHandle(const char* what, rud_handle* handle) {
    const char* fallback = std::strcmp(what, "opened") == 0 ? "rud handle opened with success"
                                                            : "rud handle closed with success";
    LOG4CXX_INFO(ankLogger(), catalogueText(MSG_RUD_HANDLE, vor::ArgList{what, pointerText(handle).c_str()}, fallback));
}

// Releases the record however locateLUM ends: rud_clear_clientinfo frees
// its texts, the record itself was allocated with calloc.
struct ClientInfoRelease {
    rud_clientinfo*& info;
    ~ClientInfoRelease() {
        if (!info) return;
        rud_clear_clientinfo(info);
        std::free(info);
    }
};
}  // namespace

Ank::Ank(const std::string& clusterURL) : clusterURL_(clusterURL) {
    ApiTraceScope trace("Ank::Ank", ankLogger(), this);
}

Ank::~Ank() {
    ApiTraceScope trace("Ank::~Ank", ankLogger(), this);
    if (!handle_) return;
    rud_close(handle_);
    logHandle("closed", handle_);
    handle_ = nullptr;
}

void Ank::crackCURL(std::string& scheme, std::string& rest) const {
    ApiTraceScope trace("Ank::crackCURL", ankLogger(), this);
    const size_t separator = clusterURL_.find("://");
    if (separator == std::string::npos) return;
    scheme = clusterURL_.substr(0, separator);
    rest = clusterURL_.substr(separator + 3);
}

void Ank::init() {
    ApiTraceScope trace("Ank::init", ankLogger(), this);
    const bool blank = vor::trim(ACE_CString(clusterURL_.c_str())).length() == 0;
    std::string scheme;
    std::string rest;
    crackCURL(scheme, rest);

    if (scheme == "file" || blank) {
        if (!blank && (rest.empty() || access(rest.c_str(), F_OK) != 0))
            raiseError(KELO_E_CLUSTER_FILE, vor::ArgList{rest.c_str()}, "Invalid cluster file specified.", __LINE__);
        const ClusterFileRecord record{rest.empty() ? nullptr : rest.c_str(), nullptr};
        (void)record;
        *__rud_errno_location() = 0;
        handle_ = rud_open(nullptr);
        openedOrRaise(__LINE__);
        return;
    }
    if (scheme != "master_list")
        raiseError(KELO_E_CLUSTER_URL,
                   vor::ArgList{clusterURL_.c_str(), "the scheme/protocol specified is not supported"},
                   "Invalid cluster URL specified.", __LINE__);

    // The records live for the call; the single-host library reads neither argument.
    AnkLibParamsArrayIPV4 hosts(clusterURL_, rest);
    handle_ = rud_openbyname(nullptr, 0);
    openedOrRaise(__LINE__);
}

void Ank::openedOrRaise(long line) {
    if (!handle_) {
        const int32_t error = rudErrno();
        raiseError(KELO_E_RUD_UNAVAILABLE, vor::ArgList{decimalText(error).c_str(), rud_strerror(error)},
                   "RUD unavailable", line);
    }
    logHandle("opened", handle_);
}

void Ank::locateLUM(std::string& out) {
    ApiTraceScope trace("Ank::locateLUM", ankLogger(), this);
    rud_clientinfo* info = nullptr;
    ClientInfoRelease release{info};
    const int result = rud_locate(handle_, LUM_SDK, &info);
    // A stack whose resource file cannot be read: say that, and how to set
    // it, rather than the library's bare failure.
    const std::string problem = result < 0 ? vor::resourceFileProblem() : std::string();
    if (!problem.empty()) raiseLogged(ankLogger(), KELO_E_LOCATE_FAILED, problem, ANK_UNIT, __LINE__);
    if (result < 0) {
        const int32_t error = rudErrno();
        raiseError(KELO_E_LOCATE_FAILED,
                   vor::ArgList{pointerText(handle_).c_str(), LUM_SDK, pointerText(&info).c_str(),
                                pointerText(info).c_str(), decimalText(error).c_str(), rud_strerror(error)},
                   "rud_locate() failed", __LINE__);
    }
    if (result == 0) raiseError(KELO_E_LUM_UNAVAILABLE, vor::ArgList(), "LUM unavailable", __LINE__);
    reportAssertion(result == 1, "Ank::locateLUM.rud_locate().result == 1", ANK_UNIT, __LINE__);
    if (result > 1)
        raiseError(KELO_E_LUM_INFO_INVALID, vor::ArgList(), "RUD Info about the LUM is invalid", __LINE__);
    const char* missing = !info                ? "Ank::locateLUM.rud_locate().result.clientInfo"
                          : !info->description ? "Ank::locateLUM.rud_locate().result.clientInfo->description"
                          : !info->name        ? "Ank::locateLUM.rud_locate().result.clientInfo->name"
                                               : nullptr;
    if (missing) raiseError(KELO_E_INVALID_POINTER, vor::ArgList{missing}, "Invalid pointer encountered ...", __LINE__);
    reportAssertion(std::strcmp(info->name, LUM_SDK) == 0, "Ank::locateLUM.rud_locate().result.clientInfo->name",
                    ANK_UNIT, __LINE__);
    out = info->description;
}

void Ank::raiseError(int32_t code, const vor::ArgList& arguments, const char* fallback, long line) const {
    raiseLogged(ankLogger(), code, catalogueText(messageIdOf(code), arguments, fallback), ANK_UNIT, line);
}

}  // namespace kelo
