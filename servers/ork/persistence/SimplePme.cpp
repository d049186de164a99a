/*
 * Prints the requests to standard output and reports success; because a read sets no block, the
 * store's readElement answers it with a short-read error.
 */
#include "servers/ork/persistence/SimplePme.h"

#include <ace/Message_Block.h>

#include <iostream>
#include <string>

int32_t SimplePme::read(uint64_t offset, uint32_t length, ACE_Message_Block** msg, const ACE_CString& kind) {
    std::cout << "Read: " << offset << ", " << length << std::endl;
    return 0;
}

int32_t SimplePme::write(uint64_t offset, uint32_t length, ACE_Message_Block* msg) {
    std::cout << "Wrote: " << offset << ", " << length << ", " << std::endl;
    // Prints only the first block of a chain.
    if (msg) std::cout << std::string(msg->rd_ptr(), msg->length());
    std::cout << "\n\n";
    std::cout.flush();
    return 0;
}
