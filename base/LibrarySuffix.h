#ifndef COMMON_BASE_LIBRARYSUFFIX_H
#define COMMON_BASE_LIBRARYSUFFIX_H

#include <string>

namespace vor {

// Turns a library's name into its file name by appending the platform's
// suffix (".so" on Linux). Cannot fail; an empty name becomes ".so".
void appendLibrarySuffix(std::string& name);

}  // namespace vor

#endif
