#ifndef SERVERS_ORK_HISTORY_HISTORYERRORS_H
#define SERVERS_ORK_HISTORY_HISTORYERRORS_H

#include <cstdint>

// A table has no history file to read (argument: the file looked for).
const int32_t HISTORY_FILE_NOT_FOUND = static_cast<int32_t>(0x8f013886);  // 80006

#endif
