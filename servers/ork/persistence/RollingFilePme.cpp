/*
 * Maps a byte range of one large element onto numbered sub-files and passes the call on to the one
 * that holds it. A read or write first has locate turn the offset into a sub-file number and a
 * position, then opens sub-files up to that number, then transfers. The code relies on the index
 * in subfiles_ being the number in the file name, so sub-files are opened in order and none is
 * taken out.
 */
#include "servers/ork/persistence/RollingFilePme.h"

#include "servers/ork/persistence/EmptyOutput.h"
#include "servers/ork/persistence/MethodTrace.h"
#include "servers/ork/persistence/PersistenceErrors.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// This must stay the plain file type. With type 2 the factory would make another RollingFilePme,
// whose constructor opens a sub-file in turn, without end.
const int32_t FILE_TYPE = 1;

VOR_LOGGER_REF(rollingFilePmeLogger, "ork.paging.RollingFilePme")

const log4cxx::LevelPtr& rollingFilePmeTraceLevel() {
    static log4cxx::LevelPtr level = log4cxx::Level::getDebug();
    return level;
}

ACE_CString rollingFilePmeDecimal(uint64_t value) { return toString(static_cast<unsigned long long>(value)); }

}  // namespace

RollingFilePme::RollingFilePme(const ConfigurationManager& configuration)
    : subfileSize_(configuration.getPmeSize()), baseName_("DefaultPersistFile.dat"), factory_(configuration) {}

RollingFilePme::RollingFilePme(const ACE_CString& baseName, const ConfigurationManager& configuration)
    : subfileSize_(configuration.getPmeSize()), baseName_(baseName), factory_(configuration) {
    MethodTrace trace(rollingFilePmeLogger(), rollingFilePmeTraceLevel(), "RollingFilePme::RollingFilePme");
    // Sub-file 0 is opened whether or not it exists; the loop then stops at the first missing
    // number. With .0, .1 and .3 on disk, .3 is left until a later call reaches it.
    openNextSubfile();
    while (openNextExistingSubfile()) {
    }
}

ACE_CString RollingFilePme::createSubfilename(uint64_t number) const { return baseName_ + "." + rollingFilePmeDecimal(number); }

// The count of open sub-files is the next free number, which keeps index and file name in step.
ACE_CString RollingFilePme::getNextSubfilename() const { return createSubfilename(subfiles_.size()); }

bool RollingFilePme::fileExists(const ACE_CString& name) {
    struct stat status;
    return ::stat(name.c_str(), &status) == 0;
}

void RollingFilePme::openFile(const ACE_CString& name) {
    Ref<IPhysicalMediaElement> subfile = factory_.getPmePtr(FILE_TYPE, name);
    // An empty Ref must not enter the list, since the other methods call through the entries
    // unchecked.
    if (!subfile) throw std::bad_alloc();
    subfiles_.push_back(subfile);
}

void RollingFilePme::openNextSubfile() { openFile(getNextSubfilename()); }

bool RollingFilePme::openNextExistingSubfile() {
    const ACE_CString name = getNextSubfilename();
    if (!fileExists(name)) return false;
    openFile(name);
    return true;
}

void RollingFilePme::createSubfilesIfNecessary(uint64_t number) {
    // The numbers in between are opened too: with 2 sub-files open, a request for number 4 opens
    // 2, 3 and 4.
    while (number >= subfiles_.size()) {
        LOG4CXX_DEBUG(rollingFilePmeLogger(), "RollingFilePme::createSubfilesIfNecessary creating subfile");
        openNextSubfile();
    }
}

uint64_t RollingFilePme::locate(uint64_t offset, uint32_t length, int32_t crossingCode, uint64_t& position) const {
    // A configuration that was never initialised has no sub-file size.
    if (subfileSize_ == 0) throw std::logic_error("RollingFilePme: sub-file size 0");
    const uint64_t first = offset / subfileSize_;
    // Computed from the last byte, not the one after it, so a range may end exactly on a border.
    // With sub-files of 1000 bytes, offset 2500 and length 500 give first 2, last 2 and position
    // 500; length 501 gives last 3 and is refused.
    const uint64_t last = (offset + length - 1) / subfileSize_;
    if (first != last)
        vor::throwError(crossingCode, "", VOR_LOCATION,
                        vor::ArgList{baseName_, rollingFilePmeDecimal(length), rollingFilePmeDecimal(offset), rollingFilePmeDecimal(subfileSize_)});
    position = offset % subfileSize_;
    return first;
}

int32_t RollingFilePme::read(uint64_t offset, uint32_t length, ACE_Message_Block** msg, const ACE_CString& kind) {
    MethodTrace trace(rollingFilePmeLogger(), rollingFilePmeTraceLevel(), "RollingFilePme::read");
    return VOR_GUARDED([&]() -> int32_t {
        REQUIRE_EMPTY_OUTPUT(msg);
        uint64_t position = 0;
        const uint64_t number = locate(offset, length, persist_error::READ_CROSSES_SUBFILE, position);
        // Has to come before the index below, which is valid only once the sub-file is open.
        createSubfilesIfNecessary(number);
        return subfiles_[number]->read(position, length, msg, kind);
    });
}

int32_t RollingFilePme::write(uint64_t offset, uint32_t length, ACE_Message_Block* msg) {
    MethodTrace trace(rollingFilePmeLogger(), rollingFilePmeTraceLevel(), "RollingFilePme::write");
    return VOR_GUARDED([&]() -> int32_t {
        // A null message counts as 0 bytes. A chain longer than length is accepted.
        const size_t total = msg ? msg->total_length() : 0;
        if (total < length)
            vor::throwError(persist_error::CHAIN_TOO_SHORT, "", VOR_LOCATION,
                            vor::ArgList{rollingFilePmeDecimal(length), rollingFilePmeDecimal(total)});
        uint64_t position = 0;
        const uint64_t number = locate(offset, length, persist_error::WRITE_CROSSES_SUBFILE, position);
        createSubfilesIfNecessary(number);
        return subfiles_[number]->write(position, length, msg);
    });
}

int32_t RollingFilePme::reset() {
    MethodTrace trace(rollingFilePmeLogger(), rollingFilePmeTraceLevel(), "RollingFilePme::reset");
    return VOR_GUARDED([&]() -> int32_t {
        int32_t result = 0;
        for (const Ref<IPhysicalMediaElement>& subfile : subfiles_) {
            result = subfile->reset();
            // Raising the sub-file's own error again lets the guard return it with its details.
            if (result < 0) vor::rethrowError(vor::takeLastError());
        }
        return result;
    });
}

void RollingFilePme::cleanup(bool removeFiles) {
    MethodTrace trace(rollingFilePmeLogger(), rollingFilePmeTraceLevel(), "RollingFilePme::cleanup");
    for (const Ref<IPhysicalMediaElement>& subfile : subfiles_) subfile->cleanup(removeFiles);
}
