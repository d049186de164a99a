#include "SDK/base/tests/support/StreamTestSupport.h"

#include "testing/ByteText.h"
#include "SDK/base/core/InterfaceIds.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelo_test {

std::string octets(const std::string& hex) {
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    std::string bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

ACE_Message_Block* blockOf(const std::string& bytes, size_t offset) {
    ACE_Message_Block* block = new ACE_Message_Block(bytes.size() + offset + 1);
    block->rd_ptr(offset);
    block->wr_ptr(offset);
    if (!bytes.empty()) block->copy(bytes.data(), bytes.size());
    return block;
}

OutputStream::OutputStream() {
    EXPECT_EQ(0, kelo::CreateInstance<kelo::BaseOutputStream>(kelo::IID_IOutputStream,
                                                               reinterpret_cast<void**>(&held)));
    stream = static_cast<kelo::BaseOutputStream*>(held.get());
}

std::string OutputStream::body() const { return testing_util::bytesOf(stream->getMessageBlock()); }

InputStream::InputStream() {
    EXPECT_EQ(0, kelo::CreateInstance<kelo::BaseInputStream>(kelo::IID_IInputStream, reinterpret_cast<void**>(&held)));
    stream = static_cast<kelo::BaseInputStream*>(held.get());
}

InputStream::InputStream(const std::string& bytes, size_t offset) : InputStream() {
    ACE_Message_Block* block = blockOf(bytes, offset);
    stream->setMessageBlock(block);
    block->release();
}

uint32_t InputStream::size() const {
    uint32_t size = 12345;
    EXPECT_EQ(0, stream->getSize(&size));
    return size;
}

}  // namespace kelo_test
