#ifndef SDK_BASE_TESTS_STREAMTESTSUPPORT_H
#define SDK_BASE_TESTS_STREAMTESTSUPPORT_H

#include "SDK/base/streams/BaseInputStream.h"
#include "SDK/base/streams/BaseOutputStream.h"
#include "SDK/base/core/InterfaceSmartPtr.h"

#include <ace/Message_Block.h>

#include <string>

// Streams and bodies for the tests of the message streams and their users.
namespace kelo_test {

// Octets from hexadecimal text; blanks are skipped ("01 0b ff").
std::string octets(const std::string& hex);

// A new block holding the octets, its read position `offset` octets into its
// buffer (an odd offset puts the body at an odd address).
ACE_Message_Block* blockOf(const std::string& bytes, size_t offset = 0);

struct OutputStream {
    OutputStream();
    kelo::BaseOutputStream* operator->() const { return stream; }
    // The octets of the body so far (the whole chain).
    std::string body() const;

    kelo::InterfaceSmartPtr<kelo::IOutputStream> held;
    kelo::BaseOutputStream* stream;
};

struct InputStream {
    InputStream();
    // Loaded with the octets (placed at the offset, see blockOf).
    explicit InputStream(const std::string& bytes, size_t offset = 0);
    kelo::BaseInputStream* operator->() const { return stream; }
    uint32_t size() const;

    kelo::InterfaceSmartPtr<kelo::IInputStream> held;
    kelo::BaseInputStream* stream;
};

}  // namespace kelo_test

#endif
