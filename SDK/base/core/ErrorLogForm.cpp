#include "ErrorLogForm.h"

#include <cstdio>

namespace kelo {

std::string errorLogText(IException* exception) {
    if (!exception) return std::string();
    const char* description = nullptr;
    const char* source = nullptr;
    int32_t code = 0;
    exception->getDescription(&description);
    exception->getSource(&source);
    exception->getCode(&code);
    const uint32_t bits = static_cast<uint32_t>(code);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " {(0x%08x:%d, %u, %u)@(", bits, code < 0 ? 1 : 0, (bits >> 24) & 0x3fu,
                  bits & 0xffffffu);
    return std::string(description ? description : "") + numbers + (source ? source : "") + ")}";
}

void logException(const log4cxx::LoggerPtr& logger, IException* exception) {
    LOG4CXX_ERROR(logger, errorLogText(exception));
}

}  // namespace kelo
