#ifndef SDK_JAVA_NATIVE_JAVACATALOGUE_H
#define SDK_JAVA_NATIVE_JAVACATALOGUE_H

#include <cstdint>
#include <string>
#include <vector>

namespace kelojni {

// The catalogue text of the code's message id (its low 24 bits) filled with
// the arguments; when the catalogue has none, the fallback text as it is,
// its placeholders unfilled. Every text the natives raise comes from here.
std::string catalogueText(int32_t code, const std::vector<std::string>& args, const char* fallback);

// For tests: while set, every lookup fails and the fallback texts are used.
void setCatalogueUnavailable(bool unavailable);

}  // namespace kelojni

#endif
