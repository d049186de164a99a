#include "servers/repositoryService/keloDeployLib/DeployLock.h"

#include "servers/repositoryService/keloDeployLib/deployutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace deployment {

DeployLock::DeployLock(const ACE_CString& directory) : directory_(directory) {
    const ACE_CString lock = path(directory_);
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0664);
    if (fd >= 0) {
        ::fchmod(fd, 0664);
        ::close(fd);
    }
}

DeployLock::~DeployLock() { deployutils::deleteFile(path(directory_)); }

}  // namespace deployment
