#include "servers/tep/daemon/replay/SERLLogWriter.h"

#include "interfaces/instance/SERLRecordHeader.h"
#include "common/persist/SerlPme.h"
#include "servers/tep/daemon/replay/SerlServiceEvent.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

namespace {

VOR_LOGGER_REF(serlLogWriterLogger, "SERLLogWriter")

// "<name> enter" and "<name> exit" at level ALL.
class Trace {
public:
    explicit Trace(const char* name) : name_(name) { VOR_LOG_ALL(serlLogWriterLogger(), name_ << " enter"); }
    ~Trace() { VOR_LOG_ALL(serlLogWriterLogger(), name_ << " exit"); }

private:
    const char* name_;
};

}  // namespace

SERLLogWriter::SERLLogWriter() = default;

SERLLogWriter::~SERLLogWriter() { close(); }

int32_t SERLLogWriter::open(const ACE_CString& path) {
    Trace trace("SERLLogWriter::open");
    return VOR_GUARDED([&]() -> int32_t {
        close();
        // Write-through and append: records reach the disk as they are
        // written, and a log opened again is continued, never truncated.
        file_.reset(new SerlPme(path, 1, 1));
        return 0;
    });
}

int32_t SERLLogWriter::write(const SerlServiceEvent& event) {
    Trace trace("SERLLogWriter::write()");
    return VOR_GUARDED([&]() -> int32_t {
        if (!file_) return 1;
        const ACE_Message_Block* message = event.getMessage();
        const size_t bodySize = message ? message->total_length() : 0;
        Ref<SERLRecordHeader> header(new SERLRecordHeader(static_cast<uint32_t>(event.getVersion()), event.getEvent(),
                                                          static_cast<uint32_t>(event.getOpCode()),
                                                          static_cast<uint32_t>(bodySize)));
        const ACE_Message_Block* encoded = header->toCdr();
        ACE_Message_Block* record = new ACE_Message_Block(SERLRecordHeader::SIZE);
        record->copy(encoded->rd_ptr(), SERLRecordHeader::SIZE);
        if (message) record->cont(message->duplicate());
        const int32_t written =
            file_->write(SerlPme::CURRENT_POSITION, static_cast<uint32_t>(record->total_length()), record);
        record->release();
        if (written < 0) vor::rethrowError(vor::takeLastError());
        return written;
    });
}

int32_t SERLLogWriter::close() {
    Trace trace("SERLLogWriter::open");
    if (file_) {
        file_->cleanup(false);
        file_.reset();
    }
    return 0;
}
