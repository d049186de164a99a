#ifndef ANK_RUD_GOLDEN_H
#define ANK_RUD_GOLDEN_H

// One table of golden records: each row encodes a record to exact words and
// decodes those words back (checking the result and releasing it). The
// tables of each record family add rows; the shared tests run them all:
// exact words, every cut fails cleanly, the size estimate holds.

#include "ank/install/hux/rud/tests/RudXdrTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace rud_test {

struct Golden {
    std::string name;
    std::function<std::string()> encode;
    std::string words;
    // Decodes data; on success checks the record and releases it (1); on
    // failure checks that no record was handed back (0).
    std::function<int(const std::string& data)> decode;
    std::function<int()> estimate;  // the body's size estimate
};

std::vector<Golden>& goldenTable();

struct GoldenRows {
    explicit GoldenRows(std::vector<Golden> rows) {
        for (Golden& row : rows) goldenTable().push_back(std::move(row));
    }
};

template <typename Record>
bool isZero(const Record& record) {
    static const Record zero{};
    return std::memcmp(&record, &zero, sizeof(Record)) == 0;
}

// Decodes an in-place record (zeroed first); check runs on success.
template <typename Record>
int decodeInPlace(int (*codec)(XDR*, Record*, PacketHeader*), const std::string& data, int version,
                  const std::function<void(const Record&)>& check) {
    DecodeStream stream(data);
    Record record{};
    PacketHeader h = header(version);
    if (!codec(&stream.xdrs, &record, &h)) {
        EXPECT_TRUE(isZero(record)) << "a failed decode hands back a half-built record";
        return 0;
    }
    if (check) check(record);
    xdr_free_(reinterpret_cast<rudxdrproc_t>(codec), &record, &h);
    EXPECT_TRUE(isZero(record)) << "free mode leaves counts 0 and pointers null";
    return 1;
}

// Decodes a record by pointer; check runs on success.
template <typename Record>
int decodeByPointer(int (*codec)(XDR*, Record**, PacketHeader*), const std::string& data, int version,
                    const std::function<void(const Record&)>& check) {
    DecodeStream stream(data);
    Record* record = nullptr;
    PacketHeader h = header(version);
    if (!codec(&stream.xdrs, &record, &h)) {
        EXPECT_EQ(record, nullptr) << "a failed decode hands back a half-built record";
        return 0;
    }
    if (check) check(*record);
    xdr_free_(reinterpret_cast<rudxdrproc_t>(codec), &record, &h);
    EXPECT_EQ(record, nullptr);
    return 1;
}

}  // namespace rud_test

#endif
