/*
 * Cuts history files into records with one byte loop that can stop and resume anywhere. Bytes go
 * from the reader into a fixed chunk, header lines are taken off at a file's start, and the rest
 * is split into fields by counting quotes. The parse position and the flags for a new chunk, a new
 * file and moving on live in the object, so a call picks up where the last one ended.
 */
#include "servers/ork/history/CsvRecordRetriever.h"

#include "common/logging/ErrorLog.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstring>

namespace {

VOR_LOGGER_REF(csvRecordRetrieverLogger, "DataHistory.HistoryQuerier.CsvRecordRetriever")

const size_t FIELD_START_SIZE = 256;

}  // namespace

CsvRecordRetriever::CsvRecordRetriever(const std::string& directory, const std::string& application,
                                       const std::string& table, char delimiter)
    : reader_(directory, application, table), chunk_(new char[CHUNK_SIZE]), delimiter_(delimiter) {}

CsvRecordRetriever::~CsvRecordRetriever() = default;

// Position, length and needChunk_ are reset even when no file is left, so bytes of the old chunk
// are not parsed again.
bool CsvRecordRetriever::goToNextFile() {
    const bool opened = reader_.openNextFile();
    position_ = 0;
    length_ = 0;
    needChunk_ = true;
    if (opened) {
        fileStart_ = true;
        LOG4CXX_TRACE(csvRecordRetrieverLogger(), "CsvRecordRetriever::goToNextFile going to next file " << reader_.path());
    } else {
        LOG4CXX_TRACE(csvRecordRetrieverLogger(), "CsvRecordRetriever::goToNextFile no more files left");
    }
    return opened;
}

bool CsvRecordRetriever::readHeaderLine(std::string& value) {
    const char* begin = chunk_.get() + position_;
    const char* end = chunk_.get() + length_;
    const char* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
    const char* lineEnd = lineFeed ? lineFeed : end;
    const char* equals = static_cast<const char*>(std::memchr(begin, '=', lineEnd - begin));
    // Without a line feed the rest of the chunk is skipped. For "#v=2" and a line feed the value
    // is "2" and parsing goes on behind the line feed.
    position_ = lineFeed ? static_cast<uint32_t>(lineFeed + 1 - chunk_.get()) : length_;
    if (!lineFeed || !equals) return false;
    value.assign(equals + 1, lineFeed);
    return true;
}

void CsvRecordRetriever::readHeader() {
    started_ = true;
    fileStart_ = false;
    // The caller's loop guarantees a byte at position_; the second header line needs its own
    // bounds check.
    if (chunk_[position_] != '#') return;
    std::string value;
    if (readHeaderLine(value)) {
        protocolVersion_ = value;
        LOG4CXX_DEBUG(csvRecordRetrieverLogger(), "CsvRecordRetriever::getNextRecord The protocol version is " << value);
    }
    if (position_ >= length_ || chunk_[position_] != '#') return;
    if (readHeaderLine(value)) {
        orkVersion_ = value;
        LOG4CXX_DEBUG(csvRecordRetrieverLogger(), "CsvRecordRetriever::getNextRecord The ORK version is " << value);
    }
}

bool CsvRecordRetriever::getNextRecord(HistoryFields& record) {
    record.clear();
    unterminated_ = false;
    if (moveOn_) {
        moveOn_ = false;
        if (!goToNextFile()) return true;
    }
    std::string field;
    field.reserve(FIELD_START_SIZE);
    int quotes = 0;
    for (;;) {
        if (needChunk_) {
            position_ = 0;
            length_ = 0;
            const int32_t result = vor::runGuarded("CsvRecordRetriever", __LINE__, [&]() -> int32_t {
                reader_.read(CHUNK_SIZE, chunk_.get(), length_);
                return 0;
            });
            needChunk_ = false;
            if (result < 0) {
                vor::logLastError(csvRecordRetrieverLogger(), log4cxx::Level::getDebug());
                // The failure is dealt with here by moving on, so it must not stay behind as the
                // thread's last error.
                delete vor::takeLastError();
                record.clear();
                field.clear();
                quotes = 0;
                // No file after a failed read gives false, while a normal end of the last file
                // gives true with an empty record.
                if (!goToNextFile()) return false;
                continue;
            }
        }
        while (position_ < length_) {
            if (fileStart_) {
                readHeader();
                continue;
            }
            const char byte = chunk_[position_++];
            // An even count means outside quotes. A blank line gives a record with one empty
            // field.
            if (byte == '\n' && quotes % 2 == 0) {
                record.push_back(field);
                return true;
            } else if (byte == delimiter_ && quotes % 2 == 0) {
                record.push_back(field);
                field.clear();
                quotes = 0;
            } else if (byte == '"') {
                // A quote after a closed pair is the second half of a doubled one: in "a""b" the
                // third quote arrives at count 2, adds one quote and reopens the field, giving
                // a"b.
                if (quotes > 0 && quotes % 2 == 0) field += '"';
                ++quotes;
            } else {
                field += byte;
            }
        }
        // A full chunk may have more behind it; field and quotes carry over into the next one. A
        // shorter chunk is the file's end.
        if (length_ == CHUNK_SIZE) {
            needChunk_ = true;
            continue;
        }
        // The end of the file ends the record in progress.
        if (!record.empty() || !field.empty() || quotes > 0) {
            record.push_back(field);
            unterminated_ = true;
            moveOn_ = true;
            return true;
        }
        if (!goToNextFile()) return true;
    }
}
