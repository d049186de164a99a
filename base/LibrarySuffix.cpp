#include "base/LibrarySuffix.h"

namespace vor {

void appendLibrarySuffix(std::string& name) { name += ".so"; }

}  // namespace vor
