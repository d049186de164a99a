#ifndef COMMON_COMMANDWORDS_H
#define COMMON_COMMANDWORDS_H

#include <string>
#include <vector>

namespace vor {

// The words of a command line run without a shell: blanks outside double
// quotes separate them, the quotes are removed ("a b" c -> [a b], [c]).
// With more quote characters, each opens a run that only the same
// character closes (with "\"'": sh -c 'echo "x"' -> [sh], [-c], [echo "x"]).
std::vector<std::string> splitCommandWords(const std::string& text, const std::string& quotes = "\"");

}  // namespace vor

#endif
