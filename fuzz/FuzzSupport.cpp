#include "fuzz/FuzzSupport.h"

#include <algorithm>

#include <log4cxx/logger.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fuzz {

void quietLogging() { log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff()); }

Input::Input(const uint8_t* data, size_t size) : buffer_(new char[size ? size : 1]) {
    if (size) std::memcpy(buffer_.get(), data, size);
    in_ = std::make_unique<ACE_InputCDR>(buffer_.get(), size, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
}

namespace {
const std::string& folder() {
    static const std::string made = [] {
        char pattern[] = "/tmp/kelo-fuzz-XXXXXX";
        const char* path = mkdtemp(pattern);
        if (!path) std::abort();
        return std::string(path);
    }();
    return made;
}
}  // namespace

std::string fileOf(const uint8_t* data, size_t size, const char* name) {
    const std::string path = folder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    chmod(path.c_str(), 0600);  // the readers of private files refuse one that others may read
    return path;
}

TwoBlocks::TwoBlocks(const uint8_t* data, size_t size, size_t cut)
    : first(std::min(cut, size)), second(size - std::min(cut, size)) {
    const size_t split = std::min(cut, size);
    first.copy(reinterpret_cast<const char*>(data), split);
    second.copy(reinterpret_cast<const char*>(data + split), size - split);
    if (size > split) first.cont(&second);
}

}  // namespace fuzz
