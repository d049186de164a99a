// deploy_addPackage: a package file sent to the repository service in
// chunks, an executable gzip-compressed first.
#include "servers/repositoryService/keloDeployLib/PackageUpload.h"

#include "servers/repositoryService/keloDeployLib/DeployError.h"
#include "interfaces/repository/RepositoryServiceStub.h"
#include "servers/repositoryService/keloDeployLib/SessionList.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "common/logging/VorTraceDebugger.h"
#include "servers/repositoryService/keloDeployLib/deployutils.h"
#include "servers/repositoryService/keloDeployLib/kelodeploy.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace kelodeploy {

namespace {

struct ReleaseBlock {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};

ACE_CString lowerTail(const ACE_CString& path, size_t length) {
    ACE_CString tail = path.substring(path.length() - length);
    deployutils::convertToLower(tail);
    return tail;
}

// The working values of one upload and what it must clean up.
struct Upload {
    ACE_CString uploadPath;
    ACE_CString compressedPath;
    ACE_CString tempDir;
    bool compressed = false;
    bool tempDirCreated = false;
    int fd = -1;

    ~Upload() {
        if (fd >= 0) ::close(fd);
        deleteTempFiles(compressedPath, compressed, tempDir, tempDirCreated);
    }
};

// Compresses the executable into a folder of this call's own. A fixed name
// in a shared temporary folder could be a link planted by another user, so
// the folder is made fresh with mkdtemp (mode 0700) and removed at the end;
// the name sent stays "<name>.gz".
DeployErrorInfo* compressExecutable(const char* packageName, const char* packagePath, Upload& upload) {
    static const char* const scope = "deploy_addPackage()";
    ACE_CString tempDir = deployutils::getTempDir();
    if (tempDir.length() == 0) tempDir = ".";
    if (tempDir[tempDir.length() - 1] != '/') tempDir += "/";
    const ACE_CString fileName = deployutils::parseOutFile(packagePath) + ".gz";
    upload.compressedPath = tempDir + fileName;
    std::string folder = std::string(tempDir.c_str()) + "kelodeploy.XXXXXX";
    if (::access(tempDir.c_str(), W_OK) != 0 || !::mkdtemp(&folder[0])) {
        debug(scope, "Package compress error");
        return makeError2(NOT_COMPRESSED, packageName, upload.compressedPath);
    }
    upload.tempDir = folder.c_str();
    upload.tempDirCreated = true;
    upload.compressedPath = upload.tempDir + "/" + fileName;
    if (compressFile(packagePath, upload.compressedPath) != 0) {
        debug(scope, "Package compress error");
        return makeError2(NOT_COMPRESSED, packageName, upload.compressedPath);
    }
    upload.compressed = true;
    upload.uploadPath = upload.compressedPath;
    return nullptr;
}

DeployErrorInfo* sendChunk(RepositoryServiceStub::RepositoryService* client, const char* packageName,
                           const ACE_CString& moduleFileName, const ACE_Message_Block* chunk, int32_t flag,
                           int timeout) {
    ACE_CString version;
    IVorErrorInfo* error = client->addModule(packageName, moduleFileName, chunk, flag, version, timeout);
    if (!error) return nullptr;
    debug("deploy_addPackage()", "Package add error");
    return getError(error);
}

// The file in chunks: a file of at most one chunk as its bytes but the last,
// then the last alone; a larger one as whole chunks flagged 0, 2, 4, ... and
// the rest flagged 1. A read that yields fewer bytes than the file had when
// the upload began ends it with an error, so no upload is reported as done
// without a chunk flagged 1.
DeployErrorInfo* sendFile(RepositoryServiceStub::RepositoryService* client, const char* packageName,
                          Upload& upload, int timeout) {
    static const char* const scope = "deploy_addPackage()";
    std::unique_ptr<ACE_Message_Block, ReleaseBlock> buffer(new (std::nothrow) SyncVorMessageBlock(CHUNK_SIZE));
    if (!buffer || buffer->size() < CHUNK_SIZE || !buffer->base()) {
        debug(scope, "Message block allocation error");
        return makeError1(NO_BUFFER, deployutils::convertLongToString(static_cast<long>(CHUNK_SIZE)));
    }
    const ACE_CString moduleFileName = deployutils::parseOutFile(upload.uploadPath.c_str());
    upload.fd = ::open(upload.uploadPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (upload.fd < 0 || ::fstat(upload.fd, &info) != 0) {
        debug(scope, "package file couldn't be read");
        return makeError1(PACKAGE_UNREADABLE, upload.uploadPath);
    }
    const long size = static_cast<long>(info.st_size);
    const auto readChunk = [&](long offset, long wanted) {
        buffer->reset();
        return deployutils::readFile(upload.fd, buffer.get(), offset, offset + wanted) == 0 &&
               static_cast<long>(buffer->length()) == wanted;
    };
    if (size <= static_cast<long>(CHUNK_SIZE)) {
        if (size == 0 || !readChunk(0, size)) {
            debug(scope, "Package file read error");
            return makeError1(PACKAGE_UNREADABLE, upload.uploadPath);
        }
        char* const end = buffer->wr_ptr();
        buffer->wr_ptr(end - 1);
        if (DeployErrorInfo* failed = sendChunk(client, packageName, moduleFileName, buffer.get(), 0, timeout))
            return failed;
        buffer->rd_ptr(end - 1);
        buffer->wr_ptr(end);
        if (DeployErrorInfo* failed = sendChunk(client, packageName, moduleFileName, buffer.get(), 1, timeout))
            return failed;
    } else {
        long remaining = size;
        for (int32_t k = 0; remaining > 0; ++k) {
            const long wanted = std::min(remaining, static_cast<long>(CHUNK_SIZE));
            if (!readChunk(size - remaining, wanted)) {
                debug(scope, "Package file read error");
                return makeError1(PACKAGE_UNREADABLE, upload.uploadPath);
            }
            remaining -= wanted;
            const int32_t flag = remaining == 0 ? 1 : 2 * k;
            if (DeployErrorInfo* failed = sendChunk(client, packageName, moduleFileName, buffer.get(), flag, timeout))
                return failed;
        }
    }
    debug(scope, "Package chunk deployed successfully");
    return nullptr;
}

DeployErrorInfo* addPackage(int session, const char* packageName, const char* packagePath, int timeout) {
    static const char* const scope = "deploy_addPackage()";
    RepositoryServiceStub::RepositoryService* client = SessionList::instance().getSession(session);
    if (!client) {
        debug(scope, "no client object in the current session");
        return makeError(NO_CLIENT);
    }
    if (!packageName || !packagePath) {
        debug(scope, "Input parameter error");
        return makeError(NULL_ARGUMENT);
    }
    const bool executable = isFileExec(packagePath);
    if (!executable && !deployutils::checkFileSuffix(packagePath)) {
        debug(scope, "Package file type error");
        return makeError(NOT_A_PACKAGE);
    }
    Upload upload;
    upload.uploadPath = packagePath;
    if (executable)
        if (DeployErrorInfo* failed = compressExecutable(packageName, packagePath, upload)) return failed;
    return sendFile(client, packageName, upload, timeout);
}

}  // namespace

bool isFileExec(const ACE_CString& path) {
    VorTraceDebugger trace(logger(), "isFileExec()");
    if (path.length() > 4 && lowerTail(path, 4) == ".exe") return true;
    return deployutils::parseOutFile(path.c_str()).find('.') == ACE_CString::npos;
}

int compressFile(const ACE_CString& source, const ACE_CString& target) {
    VorTraceDebugger trace(logger(), "compressFile()");
    const int targetFd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    gzFile out = targetFd >= 0 ? gzdopen(targetFd, "wb") : nullptr;
    if (!out) {
        if (targetFd >= 0) ::close(targetFd);
        LOG4CXX_DEBUG(logger(), "compress error, failed to open " << target.c_str());
        return -1;
    }
    const int sourceFd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (sourceFd < 0 || ::fstat(sourceFd, &info) != 0) {
        if (sourceFd >= 0) ::close(sourceFd);
        LOG4CXX_DEBUG(logger(), "compress error, failed to open " << source.c_str());
        gzclose(out);
        return -1;
    }
    const long size = static_cast<long>(info.st_size);
    int result = 0;
    for (long offset = 0; offset < size && result == 0; offset += COMPRESSION_STEP) {
        char* piece = nullptr;
        long got = 0;
        const long wanted = std::min(COMPRESSION_STEP, size - offset);
        // A piece that comes short (the file shrank) is a failed read: the
        // bytes past it were never read and must not be compressed.
        if (deployutils::readFile(sourceFd, &piece, offset, offset + COMPRESSION_STEP, &got) != 0 || got < wanted) {
            LOG4CXX_DEBUG(logger(), "compress error, failed to read " << source.c_str());
            result = -1;
        } else if (gzwrite(out, piece, static_cast<unsigned>(wanted)) <= 0) {
            LOG4CXX_DEBUG(logger(), "compress error, failed to write " << target.c_str());
            result = -1;
        }
        delete[] piece;
    }
    ::close(sourceFd);
    // The last bytes are written at the close: a failure there (a full
    // disk) leaves a cut file that must not be sent as the package.
    if (gzclose(out) != Z_OK && result == 0) {
        LOG4CXX_DEBUG(logger(), "compress error, failed to write " << target.c_str());
        result = -1;
    }
    return result;
}

void deleteTempFiles(const ACE_CString& filePath, bool deleteFile, const ACE_CString& directory,
                     bool deleteDirectory) {
    VorTraceDebugger trace(logger(), "deleteTempFiles()");
    if (deleteFile) deployutils::deleteFile(filePath);
    if (deleteDirectory) deployutils::deleteDir(directory, ACE_CString());
}

}  // namespace kelodeploy

extern "C" DeployErrorInfo* deploy_addPackage(int session, const char* packageName, const char* packagePath,
                                               int timeout) {
    using namespace kelodeploy;
    VorTraceDebugger trace(logger(), "deploy_addPackage()");
    DeployErrorInfo* made = nullptr;
    finishFrame(guarded(__LINE__,
                        [&] {
                            made = addPackage(session, packageName, packagePath, timeout);
                            return 0;
                        }),
                &made);
    return made;
}
