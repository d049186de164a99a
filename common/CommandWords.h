#ifndef COMMON_COMMANDWORDS_H
#define COMMON_COMMANDWORDS_H

#include <string>
#include <vector>

namespace vor {

// The words of a command line run without a shell: blanks outside double
// quotes separate them, the quotes are removed ("a b" c -> [a b], [c]).
std::vector<std::string> splitCommandWords(const std::string& text);

}  // namespace vor

#endif
