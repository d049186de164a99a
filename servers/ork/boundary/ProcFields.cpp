#include "ProcFields.h"

#include <fstream>
#include <sstream>

namespace boundaryManager {

bool readKilobyteField(const std::string& path, const std::string& name, uint64_t& bytes) {
    std::ifstream in(path);
    const std::string key = name + ":";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::istringstream fields(line.substr(key.size()));
        uint64_t kilobytes = 0;
        if (!(fields >> kilobytes)) return false;
        bytes = kilobytes * 1024;
        return true;
    }
    return false;
}

}  // namespace boundaryManager
