#include "SDK/tools/vorexec/service/PathList.h"

#include <cstdlib>

namespace vorexec {

std::string expandPathList(const std::string& text, const std::string& separators) {
    std::string result;
    if (!text.empty() && text[0] == '/') result = "/";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        if (piece[0] == '$') {
            if (piece.size() < 4 || piece[1] != '{' || piece.back() != '}') return std::string();
            const char* value = std::getenv(piece.substr(2, piece.size() - 3).c_str());
            if (!value) return std::string();
            result += value;
        } else {
            result += piece;
        }
        result += "/";
    }
    return result;
}

}  // namespace vorexec
