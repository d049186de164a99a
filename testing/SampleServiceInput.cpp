/*
 * Builds the octets by appending to one string in a Writer. Alignment counts from the first octet
 * of that string, so the items must go in order into a single Writer; the form with a payload
 * carries on with the one that commandItems returns.
 */
#include "testing/SampleServiceInput.h"

#include <ace/CDR_Stream.h>

#include <cstdint>

namespace testing_util {

namespace {
// Item type octets of the client library's streams.
const ACE_CDR::Octet STRING_LENGTH = 11, STRING_CHARACTERS = 12, BYTES = 10, BYTE_ARRAY_LENGTH = 16;

// Aligned by offset from the first octet, padding zero, as the library writes.
class Writer {
public:
    void octet(uint8_t value) { text_ += static_cast<char>(value); }
    // The low octet goes first. For the command "ab", octets 1 and 11 take offsets 0 and 1, two
    // zeros pad to 4, and the length follows as 02 00 00 00.
    void ulong(uint32_t value) {
        while (text_.size() % 4) text_ += '\0';
        for (int i = 0; i < 4; ++i) text_ += static_cast<char>((value >> (8 * i)) & 0xff);
    }
    void octets(const std::string& value) { text_ += value; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

Writer commandItems(const std::string& command) {
    Writer out;
    out.octet(1);
    out.octet(STRING_LENGTH);
    out.ulong(static_cast<uint32_t>(command.size()));
    // An empty command is its zero length alone, while an empty payload still gets both of its
    // items.
    if (!command.empty()) {
        out.octet(STRING_CHARACTERS);
        out.ulong(static_cast<uint32_t>(command.size()));
        out.octets(command);
    }
    return out;
}
}  // namespace

std::string sampleServiceInput(const std::string& command) { return commandItems(command).text(); }

std::string sampleServiceInput(const std::string& command, const std::string& payload) {
    Writer out = commandItems(command);
    out.octet(BYTE_ARRAY_LENGTH);
    out.ulong(static_cast<uint32_t>(payload.size()));
    out.octet(BYTES);
    out.ulong(static_cast<uint32_t>(payload.size()));
    out.octets(payload);
    return out.text();
}

}  // namespace testing_util
