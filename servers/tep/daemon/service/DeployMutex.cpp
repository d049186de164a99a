#include "servers/tep/daemon/service/DeployMutex.h"

#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace tep {

std::string DeployMutex::path(const std::string& keloHome) { return keloHome + "/deploy/.deploy.mutex"; }

DeployMutex::DeployMutex(const std::string& keloHome) : path_(path(keloHome)) {}

DeployMutex::~DeployMutex() { release(); }

bool DeployMutex::tryAcquire() {
    if (handle_ >= 0) return true;
    int handle = open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (handle < 0 && errno == ENOENT) {
        const std::string folder = path_.substr(0, path_.rfind('/'));
        // A failure shows in the open below; the caller's last error stays.
        IVorErrorInfo* kept = vor::takeLastError();
        VorDirectoryCreator::createDirectories(ACE_CString(folder.c_str()));
        vor::setLastError(kept);
        handle = open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    }
    if (handle < 0) return false;
    int locked;
    do {
        locked = flock(handle, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        close(handle);
        return false;
    }
    handle_ = handle;
    return true;
}

void DeployMutex::release() {
    if (handle_ < 0) return;
    close(handle_);
    handle_ = -1;
}

}  // namespace tep
