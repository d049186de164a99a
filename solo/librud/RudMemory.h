#ifndef SOLO_LIBRUD_RUDMEMORY_H
#define SOLO_LIBRUD_RUDMEMORY_H

#include <string>

// Texts the library hands out are allocated the way rud_malloc allocates,
// so that rud_free_string and the record free functions release them.
namespace rud {

// A new copy of the text; null for a null text or when memory runs out.
char* copyText(const char* text);
char* copyText(const std::string& text);

}  // namespace rud

#endif
