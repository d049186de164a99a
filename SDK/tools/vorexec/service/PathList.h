#ifndef SDK_TOOLS_VOREXEC_SERVICE_PATHLIST_H
#define SDK_TOOLS_VOREXEC_SERVICE_PATHLIST_H

#include <string>

namespace vorexec {

// A configured folder with its ${NAME} pieces replaced: the text is split at
// any of the separators (empty pieces skipped), a piece "${NAME}" becomes the
// variable's value and any other piece itself, each followed by "/". A text
// that starts with "/" keeps it. Empty when the text is empty, when a piece
// starts with "$" without that form, or when a named variable is unset (an
// unset name would silently move the folder elsewhere).
std::string expandPathList(const std::string& text, const std::string& separators);

}  // namespace vorexec

#endif
