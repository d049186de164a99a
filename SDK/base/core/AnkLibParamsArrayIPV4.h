#ifndef SDK_BASE_ANKLIBPARAMSARRAYIPV4_H
#define SDK_BASE_ANKLIBPARAMSARRAYIPV4_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelo {

// One 32-byte record of an orchestration host list: the host text (owned by
// the list), the port, zero bytes up to 32.
struct AnkHostRecord {
    char* host;
    int32_t port;
    char reserved[20];
};
static_assert(sizeof(AnkHostRecord) == 32, "a host record is 32 bytes");
static_assert(offsetof(AnkHostRecord, port) == 8, "the port follows the 8-byte host pointer");

// The records of a "master_list" cluster URL's host list: pairs "host:port"
// separated by one or more spaces (only the space character), hosts trimmed
// and without blanks, ports integer texts from 1 to 65535. Any fault of the
// list is raised from the constructor as 0x86004EA3 (message 20131, with the
// cluster URL and a detail text) after an ERROR line. The object owns the
// records and their host texts.
class AnkLibParamsArrayIPV4 {
public:
    AnkLibParamsArrayIPV4(const std::string& clusterURL, const std::string& hostList);
    ~AnkLibParamsArrayIPV4();
    AnkLibParamsArrayIPV4(const AnkLibParamsArrayIPV4&) = delete;
    AnkLibParamsArrayIPV4& operator=(const AnkLibParamsArrayIPV4&) = delete;

    AnkHostRecord* getParams() const { return records_; }
    int32_t getParamsCount() const { return count_; }

    void setHostList(const std::string& hostList);
    void resetScanPointer() { scanPointer_ = scanStart_; }
    // The first position at or after position that is not a space, or end.
    static const char* skipWhiteSpace(const char* position, const char* end);
    // Reads the next pair; false at the end of the list (or at a lone ':').
    bool getNextHostAndPort(std::string& host, std::string& port);
    void allocParams();
    void freeParams();

private:
    [[noreturn]] void raiseListError(const std::string& detail, const char* fallback, long line) const;

    AnkHostRecord* records_ = nullptr;
    int32_t count_ = 0;
    const int32_t recordSize_ = 32;
    std::string hostList_;
    const char* scanStart_ = nullptr;
    const char* scanEnd_ = nullptr;
    const char* scanPointer_ = nullptr;
    std::string clusterURL_;
};

}  // namespace kelo

#endif
