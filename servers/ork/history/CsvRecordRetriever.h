#ifndef SERVERS_ORK_HISTORY_CSVRECORDRETRIEVER_H
#define SERVERS_ORK_HISTORY_CSVRECORDRETRIEVER_H

#include "servers/ork/history/LogReader.h"

#include <memory>
#include <string>
#include <vector>

// The fields of one record line, in line order.
typedef std::vector<std::string> HistoryFields;

// Cuts the files of a LogReader into records: fields separated by the
// delimiter, records ended by a line feed; inside double quotes the
// delimiter and the line feed belong to the field and a doubled quote
// stands for one; a carriage return is an ordinary byte. Each file may
// begin with the header lines "#...=<protocol version>" and
// "#...=<writer's version>"; a file without them keeps the versions of the
// file before ("1" and "3.1" at first). Used by one thread.
class CsvRecordRetriever {
public:
    static const uint32_t CHUNK_SIZE = 131072;

    CsvRecordRetriever(const std::string& directory, const std::string& application, const std::string& table,
                       char delimiter);
    ~CsvRecordRetriever();
    CsvRecordRetriever(const CsvRecordRetriever&) = delete;
    CsvRecordRetriever& operator=(const CsvRecordRetriever&) = delete;

    // Empties the record and fills it with the next record: true with a
    // record while there are any, then true once with an empty record when
    // no file is left, then false. When no file can be read at all the
    // first call already gives false. Read failures of a file are logged at
    // DEBUG level and reading goes on with the next file.
    //
    // The end of a file ends the record in progress, its last field
    // included (it is flagged, see endedUnterminated); it is never joined
    // with the first line of the next file, so one torn line cannot spoil
    // the records of older files.
    bool getNextRecord(HistoryFields& record);
    // Moves to the next file; false when none is left.
    bool goToNextFile();
    // A non-empty file has been started.
    bool isHeaderRead() const { return started_; }
    std::string getProtocolVersion() const { return protocolVersion_; }
    std::string getOrkVersion() const { return orkVersion_; }
    // The last record returned was ended by the end of its file, not by a
    // line feed.
    bool endedUnterminated() const { return unterminated_; }
    // The file being read.
    const std::string& currentPath() const { return reader_.path(); }

private:
    // Reads the header lines at the parse position, bounded by the bytes read.
    void readHeader();
    // One "#...=<value>\n" line: its value, or false (versions unchanged)
    // when the line has no "=" or no line feed within the bytes read.
    bool readHeaderLine(std::string& value);

    LogReader reader_;
    std::unique_ptr<char[]> chunk_;
    uint32_t length_ = 0;
    uint32_t position_ = 0;
    char delimiter_;
    bool needChunk_ = true;
    bool fileStart_ = true;
    bool started_ = false;
    bool unterminated_ = false;
    // Set when a record was ended by the end of its file: the next call
    // starts with the next file.
    bool moveOn_ = false;
    std::string protocolVersion_ = "1";
    std::string orkVersion_ = "3.1";
};

#endif
