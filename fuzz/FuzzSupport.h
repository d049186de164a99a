#ifndef FUZZ_FUZZSUPPORT_H
#define FUZZ_FUZZSUPPORT_H

// What the fuzz targets share: quiet logging (a reader logs what it refuses,
// and the fuzzer is about crashes), an input stream over an exact copy of
// the bytes (so a read past them is caught), a record over two chained
// blocks, and a file holding them.
#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fuzz {

// Turns every logger off; call once from LLVMFuzzerInitialize.
void quietLogging();

// A little-endian input stream over a copy of the bytes in a buffer of
// exactly their size, aligned as a received body is.
class Input {
public:
    Input(const uint8_t* data, size_t size);
    ACE_InputCDR& operator*() { return *in_; }

private:
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<ACE_InputCDR> in_;
};

// The bytes as a record that arrives in two pieces, cut where the caller
// says (at most at the end): two chained blocks, each of exactly its
// piece's size, so a read past either is caught; `first` heads the chain.
class TwoBlocks {
public:
    TwoBlocks(const uint8_t* data, size_t size, size_t cut);
    ~TwoBlocks() { first.cont(nullptr); }
    TwoBlocks(const TwoBlocks&) = delete;
    TwoBlocks& operator=(const TwoBlocks&) = delete;

    ACE_Message_Block first;
    ACE_Message_Block second;
};

// The bytes as the content of a file in a private temporary folder made
// once per process under TMPDIR (readable by its owner only) and removed,
// with whatever else the target put in it, when the process exits; its path.
std::string fileOf(const uint8_t* data, size_t size, const char* name = "input");

}  // namespace fuzz

#endif
