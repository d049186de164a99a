#include "servers/lum/orks/VorPersistableMap.h"

#include "common/wire/CdrInput.h"
#include "common/logging/ErrorLog.h"
#include "base/TextUtil.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"
#include "common/memory/ZeroFilledAllocator.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

VOR_LOGGER(vorPersistableMapLogger, "servers.common.persist.VorPersistableMap")

typedef ACE_Guard<ACE_Recursive_Thread_Mutex> Guard;

const ACE_CDR::Octet CDR_MAJOR = 1;
const ACE_CDR::Octet CDR_MINOR = 2;
const size_t MEMCPY_TRADEOFF = 256;

struct PersistableBlockRelease {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};
typedef std::unique_ptr<ACE_Message_Block, PersistableBlockRelease> BlockPtr;

ACE_CString reason() { return ACE_CString(std::strerror(errno)); }

// DEBUG "<label> enter" now and "<label> exit" (or the given ending) when it goes.
class Trace {
public:
    explicit Trace(const char* label) : label_(label), ending_(" exit") {
        LOG4CXX_DEBUG(vorPersistableMapLogger(), label_ << " enter");
    }
    ~Trace() { LOG4CXX_DEBUG(vorPersistableMapLogger(), label_ << ending_); }
    void end(const std::string& ending) { ending_ = ending; }

private:
    const char* const label_;
    std::string ending_;
};

// Closes a descriptor an error path leaves behind; the orderly close is checked.
class ReadFile {
public:
    explicit ReadFile(int fd) : fd_(fd) {}
    ~ReadFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    int fd() const { return fd_; }
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd);
    }

private:
    int fd_;
};

size_t readAll(int fd, char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void closeOrRaise(ReadFile& file, const ACE_CString& path) {
    if (file.close() != 0) vor::throwError(persistmap::CLOSE_FAILED, "", VOR_LOCATION, {path, reason()});
}

// The image's bytes from an offset that is a multiple of ACE's largest
// alignment, so the stream's padding falls where the file's does.
ACE_Message_Block* alignedCopy(const ACE_Message_Block* image) {
    const size_t length = image ? image->total_length() : 0;
    ACE_Message_Block* copy = new ACE_Message_Block(length + ACE_CDR::MAX_ALIGNMENT);
    ACE_CDR::mb_align(copy);
    for (const ACE_Message_Block* block = image; block; block = block->cont())
        copy->copy(block->rd_ptr(), block->length());
    return copy;
}

}  // namespace

VorPersistableMap::VorPersistableMap()
    : output_(new ACE_OutputCDR(size_t(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance(),
                                nullptr, nullptr, MEMCPY_TRADEOFF, CDR_MAJOR, CDR_MINOR)) {}

VorPersistableMap::~VorPersistableMap() {
    working_.clear();
    committed_.clear();
}

std::shared_ptr<IPersistable> VorPersistableMap::hold(IPersistable* record) const {
    if (ownsRecords_) return std::shared_ptr<IPersistable>(record);
    return std::shared_ptr<IPersistable>(record, [](IPersistable*) {});
}

int32_t VorPersistableMap::add(const ACE_CString& key, IPersistable* record) {
    Trace trace("VorPersistableMap::add");
    Guard guard(lock_);
    if (!guard.locked()) return 1;
    working_[std::string(key.c_str(), key.length())] = hold(record);
    return 0;
}

int32_t VorPersistableMap::remove(const ACE_CString& key) {
    Trace trace("VorPersistableMap::remove");
    Guard guard(lock_);
    if (!guard.locked()) return 1;
    auto found = working_.find(std::string(key.c_str(), key.length()));
    if (found == working_.end()) {
        trace.end(std::string(" exit - no item with key <") + key.c_str() + "> to remove");
        return 0;
    }
    working_.erase(found);
    return 0;
}

int32_t VorPersistableMap::getIterator(bool byKey, const ACE_CString& keyOrPosition, Iterator& iterator) {
    Trace trace("VorPersistableMap::getIterator");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (byKey)
            iterator = working_.find(std::string(keyOrPosition.c_str(), keyOrPosition.length()));
        else if (keyOrPosition == "BeginIterator")
            iterator = working_.begin();
        else if (keyOrPosition == "EndIterator")
            iterator = working_.end();
        else
            vor::throwError(persistmap::BAD_POSITION_NAME, "", VOR_LOCATION, {keyOrPosition});
        return 0;
    });
    if (result < 0) vor::logLastError(vorPersistableMapLogger(), log4cxx::Level::getWarn());
    return result;
}

int32_t VorPersistableMap::init(bool ownsRecords, const ACE_CString& typeName, const ACE_CString& fileName,
                                const ACE_CString& directory, mode_t fileMode, mode_t directoryMode) {
    Trace trace("VorPersistableMap::init");
    Guard guard(lock_);
    if (!guard.locked()) return 1;
    ownsRecords_ = ownsRecords;
    typeName_ = typeName;
    fileMode_ = fileMode;
    directory_ = directory;
    // A directory that cannot be made is reported, and the file is tried anyway.
    const int32_t directoryResult = VorDirectoryCreator::createDirectoriesBackslash(directory, directoryMode);
    std::unique_ptr<IVorErrorInfo> directoryError(vor::takeLastError());
    if (directoryError) vor::logError(vorPersistableMapLogger(), log4cxx::Level::getWarn(), *directoryError);
    filePath_ = directory + "/" + fileName;
    temporaryPath_ = filePath_ + ".tmp";
    // The commit's writer; the directory is there already or failed above.
    writer_.init(fileName, directory, fileMode, directoryMode);
    delete vor::takeLastError();

    // What a file holds replaces whatever the map held.
    working_.clear();
    committed_.clear();
    bool empty = false;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        struct stat info;
        // A temporary file is what an unfinished commit left; the file is still whole.
        if (::lstat(temporaryPath_.c_str(), &info) == 0 && ::unlink(temporaryPath_.c_str()) != 0)
            vor::throwError(persistmap::TEMPORARY_NOT_REMOVED, "", VOR_LOCATION, {temporaryPath_, reason()});
        ReadFile file(::open(filePath_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, fileMode));
        if (file.fd() < 0) vor::throwError(persistmap::FILE_NOT_OPENED, "", VOR_LOCATION, {filePath_, reason()});
        const size_t size = ::fstat(file.fd(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
        if (size == 0) {
            closeOrRaise(file, filePath_);
            empty = true;
            return 0;
        }
        BlockPtr image(new ACE_Message_Block(size));
        const size_t done = readAll(file.fd(), image->wr_ptr(), size);
        image->wr_ptr(done);
        if (done != size) {
            file.close();
            vor::throwError(persistmap::SHORT_READ, "", VOR_LOCATION, {::toString(size), filePath_});
        }
        closeOrRaise(file, filePath_);
        deserialize(image.get());
        working_ = committed_;
        return 0;
    });
    if (result < 0) {
        vor::logLastError(vorPersistableMapLogger(), log4cxx::Level::getWarn());
        // Nothing of a file that could not be read stays, not even for a
        // later failed commit to fall back on.
        working_.clear();
        committed_.clear();
        return result;
    }
    if (empty) {
        trace.end(" exit - no recovery");
        if (directoryError) vor::setLastError(directoryError.release());
        return directoryResult;
    }
    return 0;
}

void VorPersistableMap::deserialize(const ACE_Message_Block* image) {
    BlockPtr aligned(alignedCopy(image));
    ACE_InputCDR in(aligned->rd_ptr(), aligned->length(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, CDR_MAJOR, CDR_MINOR);
    ACE_CDR::Boolean littleEndian = true;
    if (!in.read_boolean(littleEndian)) return;
    in.reset_byte_order(littleEndian ? ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN : ACE_CDR::BYTE_ORDER_BIG_ENDIAN);
    while (in.length() > 0) {
        ACE_CString key;
        if (!vor::readText(in, key)) vor::throwError(persistmap::KEY_UNREADABLE, "", VOR_LOCATION);
        IPersistable* record = IPersistable::create(typeName_);
        if (record == nullptr) vor::rethrowError(vor::takeLastError());
        std::shared_ptr<IPersistable> held(record);
        // A record cut short ends the load as an unreadable key does: the
        // owner sets the file aside rather than recover empty fields.
        if (!record->deserialize(in)) vor::throwError(persistmap::KEY_UNREADABLE, "", VOR_LOCATION);
        committed_[std::string(key.c_str(), key.length())] = held;
    }
}

const ACE_Message_Block* VorPersistableMap::serialize() {
    output_->reset();
    output_->write_boolean(true);
    for (const auto& [key, record] : working_) {
        if (!record) continue;
        output_->write_string(static_cast<ACE_CDR::ULong>(key.size()), key.c_str());
        record->serialize(*output_);
    }
    return output_->begin();
}

int32_t VorPersistableMap::commit() {
    Trace trace("VorPersistableMap::commit");
    Guard guard(lock_);
    if (!guard.locked()) return 1;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        const ACE_Message_Block* image = serialize();
        if (!output_->good_bit()) throw std::bad_alloc();
        if (writer_.persist(image) < 0) vor::rethrowError(vor::takeLastError());
        committed_ = working_;
        return 0;
    });
    if (result < 0) {
        vor::logLastError(vorPersistableMapLogger(), log4cxx::Level::getWarn());
        working_ = committed_;
    }
    return result;
}

int32_t VorPersistableMap::getDeepCopy(Copy& copy) {
    Trace trace("VorPersistableMap::getDeepCopy");
    Guard guard(lock_);
    if (!guard.locked()) return 1;
    copy.clear();
    for (const auto& [key, record] : working_) copy[key] = record ? record->clone() : nullptr;
    return 0;
}

int32_t VorPersistableMap::releaseDeepCopy(Copy& copy) {
    Trace trace("VorPersistableMap::releaseDeepCopy");
    for (auto& entry : copy) {
        delete entry.second;
        entry.second = nullptr;
    }
    return 0;
}

int32_t VorPersistableMap::printDebug() {
    Trace trace("VorPersistableMap::printDebug");
    return 0;
}
