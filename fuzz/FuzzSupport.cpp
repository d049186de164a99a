#include "fuzz/FuzzSupport.h"

#include <algorithm>

#include <log4cxx/logger.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fuzz {

void quietLogging() { log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff()); }

Input::Input(const uint8_t* data, size_t size) : buffer_(new char[size ? size : 1]) {
    if (size) std::memcpy(buffer_.get(), data, size);
    in_ = std::make_unique<ACE_InputCDR>(buffer_.get(), size, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
}

namespace {

// Plain storage, so that it outlives every static destructor: the folder goes at exit, after them.
char g_folder[PATH_MAX];

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

// Under TMPDIR (else /tmp), made at the first use; it goes with what the target left in it
// when the run ends (a crash leaves it, beside the kept input).
const char* folder() {
    if (!g_folder[0]) {
        const char* base = std::getenv("TMPDIR");
        const std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelo-fuzz-XXXXXX";
        if (pattern.size() >= sizeof(g_folder)) std::abort();
        std::memcpy(g_folder, pattern.c_str(), pattern.size() + 1);
        if (!mkdtemp(g_folder)) std::abort();
        std::atexit(removeFolder);
    }
    return g_folder;
}

}  // namespace

std::string fileOf(const uint8_t* data, size_t size, const char* name) {
    const std::string path = std::string(folder()) + "/" + name;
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
