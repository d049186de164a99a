// Replay mode of the service driver: the requests of a recorded service
// event replay log fed, one after the other, through the same decoding and
// worker as live requests, each answer only waking the loop for the next.
#include "SDK/base/driver/ServiceDriver.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/ExceptionTranslation.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloErrors.h"
#include "common/persist/PersistFileErrors.h"
#include "interfaces/instance/SERLRecordHeader.h"
#include "common/persist/SerlPme.h"
#include "interfaces/instance/SiOpCodes.h"
#include "SDK/base/driver/TepHandler.h"
#include "base/VorException.h"

#include "common/wire/CdrInput.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace kelo {

namespace {
const char SERVICE_DRIVER_REPLAY_UNIT[] = "KeloServiceDriver";

VOR_LOGGER_REF(serviceDriverReplayLogger, "api.base.ServiceDriver")

std::string serviceDriverReplaySystemErrorText(int error) {
    char buffer[256] = {0};
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text && *text ? text : "System error: " + std::to_string(error);
}

std::string trimmed(const char* text) {
    std::string value = text ? text : "";
    size_t first = 0;
    while (first < value.size() && std::isspace(static_cast<unsigned char>(value[first]))) ++first;
    size_t last = value.size();
    while (last > first && std::isspace(static_cast<unsigned char>(value[last - 1]))) --last;
    return value.substr(first, last - first);
}

// Requests the worker does not answer: the replay goes on without waiting.
bool unanswered(uint32_t opCode) { return opCode == si::OP_INTERRUPT || opCode == si::OP_DEREGISTER; }

bool isEndOfLog(int32_t result) { return vor::messageId(result) == persist_error::READ_PAST_END_ID; }

struct ServiceDriverReplayBlockRelease {
    void operator()(ACE_Message_Block* block) const {
        if (block) block->release();
    }
};
typedef std::unique_ptr<ACE_Message_Block, ServiceDriverReplayBlockRelease> ServiceDriverReplayHeldBlock;

// The engine's failure (its error record, the thread's last error) raised
// as the API's error with the same code.
[[noreturn]] void raiseEngineError(int32_t result) {
    std::unique_ptr<IVorErrorInfo> record(vor::takeLastError());
    InterfaceSmartPtr<IException> failure;
    if (record && ikeloTranslateException(record.get(), &failure) >= 0 && failure) throw RaisedException(failure);
    raise(result, "The replay log could not be read", SERVICE_DRIVER_REPLAY_UNIT, __LINE__);
}

[[noreturn]] void raiseEventFailure(const char* step) {
    const int error = errno;
    raise(persist_error::EVENT_FAILED,
          std::string("The replay event could not be ") + step + ": " + serviceDriverReplaySystemErrorText(error), SERVICE_DRIVER_REPLAY_UNIT, __LINE__);
}

// length octets of the log at its current position; the engine's failure raised.
ServiceDriverReplayHeldBlock readOctets(SerlPme& log, uint32_t length) {
    ACE_Message_Block* block = nullptr;
    const int32_t result = log.read(SerlPme::CURRENT_POSITION, length, block, "normal");
    ServiceDriverReplayHeldBlock held(block);
    if (result != 0) raiseEngineError(result);
    return held;
}
}  // namespace

void ServiceDriver::readReplayLogName() {
    replayLogName_ = trimmed(std::getenv("KELO_SERVICE_EVENT_REPLAY_LOG"));
    replay_ = !replayLogName_.empty();
}

int32_t ServiceDriver::replayLoop() {
    int32_t result = 0;
    try {
        result = playLog();
    } catch (...) {
        // The worker ends with the replay, whatever ended it.
        worker_.stop();
        worker_.join();
        throw;
    }
    worker_.stop();
    worker_.join();
    return result;
}

int32_t ServiceDriver::playLog() {
    if (IException* left = KeloAPI::getTLS()->take()) left->Release();
    // A mistyped name must not pass for a replay of an empty log, nor leave
    // a new file behind: the log has to be there and readable.
    if (::access(replayLogName_.c_str(), R_OK) != 0) {
        const int error = errno;
        const std::string text = serviceDriverReplaySystemErrorText(error);
        raise(persist_error::OPEN_FAILED,
              catalogueText(messageIdOf(persist_error::OPEN_FAILED),
                            vor::ArgList{ACE_CString(replayLogName_.c_str()), ACE_CString(text.c_str())},
                            "The replay log could not be opened"),
              SERVICE_DRIVER_REPLAY_UNIT, __LINE__);
    }
    replayLog_.reset(new SerlPme(replayLogName_.c_str(), 1, 0));
    replayOffset_ = 0;
    if (replayEvent_.reset() == -1) raiseEventFailure("created");

    // The opCodes of the record in hand and of the one read ahead.
    uint32_t current = 0;
    uint32_t next = 0;
    bool readAhead = false;
    for (;;) {
        if (!readAhead && !readRecordHeader(current)) return 0;
        readAhead = false;
        // A Deregister, or stop, ended the worker: nothing after it can be served.
        if (loopEnded_ || !isRunning()) {
            LOG4CXX_WARN(serviceDriverReplayLogger(), "ServiceDriver::replayLoop: the records after the "
                                       << (isRunning() ? "Deregister" : "driver's stop") << " at offset "
                                       << replayOffset_ - SERLRecordHeader::SIZE << " are not replayed");
            return 0;
        }
        uint16_t opCode = 0;
        if (!replayMessage(opCode)) return -1;
        const bool needsAnswer = !unanswered(current) && !unanswered(opCode);

        if (!readRecordHeader(next)) {
            if (needsAnswer) waitForAnswer();
            continue;
        }
        if (next == si::OP_INTERRUPT && !loopEnded_) {
            // The recorded interrupt reaches the service while the request
            // before it is still being served, as it did live.
            uint16_t interrupt = 0;
            if (!replayMessage(interrupt)) return -1;
        } else {
            current = next;
            readAhead = true;
        }
        if (needsAnswer) waitForAnswer();
    }
}

bool ServiceDriver::readRecordHeader(uint32_t& opCode) {
    const uint64_t at = replayOffset_;
    ACE_Message_Block* block = nullptr;
    const int32_t result = replayLog_->read(SerlPme::CURRENT_POSITION, SERLRecordHeader::SIZE, block, "normal");
    ServiceDriverReplayHeldBlock held(block);
    if (result != 0) {
        // The log ended where a record was to begin: the normal end.
        if (isEndOfLog(result)) {
            delete vor::takeLastError();
            return false;
        }
        raiseEngineError(result);
    }
    replayOffset_ += SERLRecordHeader::SIZE;
    // Only the opCode is used; the message decodes from its own header.
    SERLRecordHeader header;
    if (!header.fromCdr(block))
        LOG4CXX_WARN(serviceDriverReplayLogger(), "ServiceDriver::replayLoop: the record header at offset "
                                   << at << " does not match its CRC-32; the replay goes on");
    opCode = header.getOpcode();
    return true;
}

bool ServiceDriver::replayMessage(uint16_t& opCode) {
    ServiceDriverReplayHeldBlock headerOctets = readOctets(*replayLog_, static_cast<uint32_t>(si::CdrHeader::size()));
    replayOffset_ += si::CdrHeader::size();
    si::CdrHeader header;
    if (!header.read(headerOctets->rd_ptr(), headerOctets->length())) {
        LOG4CXX_ERROR(serviceDriverReplayLogger(), "ServiceDriver::replayLoop: the message header at offset "
                                    << replayOffset_ - si::CdrHeader::size() << " does not decode");
        return false;
    }
    opCode = header.getOpCode();
    const uint32_t length = header.getLength();
    // A length from the file is checked before anything is allocated: the
    // engine refuses one the log cannot hold, this one above a frame's size.
    if (length > vor::maxFrameSize())
        raise(persist_error::READ_PAST_END,
              "The recorded message at offset " + std::to_string(replayOffset_) + " announces " +
                  std::to_string(length) + " bytes, more than a frame may hold",
              SERVICE_DRIVER_REPLAY_UNIT, __LINE__);
    ServiceDriverReplayHeldBlock body;
    if (length > 0) body = readOctets(*replayLog_, length);
    replayOffset_ += length;
    return dispatchReplayed(header, body.release()) >= 0;
}

int32_t ServiceDriver::dispatchReplayed(const si::CdrHeader& header, ACE_Message_Block* body) {
    // decodeRequest owns the body on every path: it is never freed here.
    const int result = si::decodeRequest(header, body, *this, false);
    if (header.getOpCode() == si::OP_DEREGISTER) afterDeregister();
    return result;
}

void ServiceDriver::waitForAnswer() {
    if (replayEvent_.wait() == -1) raiseEventFailure("waited for");
    if (replayEvent_.reset() == -1) raiseEventFailure("reset");
}

}  // namespace kelo
