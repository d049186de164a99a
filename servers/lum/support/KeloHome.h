#ifndef SERVERS_LUM_KELOHOME_H
#define SERVERS_LUM_KELOHOME_H

#include <ace/SString.h>

namespace lum {

// KELO_HOME, else the working directory, else ".": the root of the
// director's default logging file, profile folder and record folder.
ACE_CString keloHome();

}  // namespace lum

#endif
