#ifndef INTERFACES_TESTS_SITESTBYTES_H
#define INTERFACES_TESTS_SITESTBYTES_H

#include "testing/ByteText.h"
#include "interfaces/instance/SiCdrAble.h"

#include <string>

// Octets of instance-protocol messages for the tests.
namespace sitest {

// Octets from hexadecimal text; blanks are skipped.
inline std::string octets(const std::string& hex) {
    std::string digits, bytes;
    for (char c : hex)
        if (c != ' ') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

inline std::string hex(const std::string& bytes) { return testing_util::hexOf(bytes); }

// The header's and the body's octets of a marshalled message.
struct Marshalled {
    std::string header;
    std::string body;
};

inline Marshalled marshalled(si::ICdrAble& message, uint16_t opCode) {
    si::CdrHeader header(1, opCode);
    const ACE_Message_Block* chain = message.marshal(header);
    Marshalled out;
    if (!chain) return out;
    const std::string whole = testing_util::bytesOf(chain);
    out.header = whole.substr(0, si::CdrHeader::size());
    out.body = whole.substr(out.header.size());
    return out;
}

}  // namespace sitest

#endif
