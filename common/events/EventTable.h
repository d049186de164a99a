#ifndef COMMON_EVENTTABLE_H
#define COMMON_EVENTTABLE_H

#include "platform/evnotify/evnotify.h"

#include <cstdint>

// The system's event definitions as handed to the event library: 68 rows of
// component "VOR", code, name and level (2 error, 3 warning, 4 information);
// 75009 stands twice. The text fields are pointers, so a row is wider than
// seven 32-bit fields on 64-bit Linux; the library copies what it needs.
namespace vor {

const event_def* eventDefinitions();
int eventDefinitionCount();

// Every code of the table except the reserved 75026 and 75027.
bool isAcceptedEvent(int32_t code);

// The level of the code's first row; 0 when it has none.
int32_t definedEventLevel(int32_t code);

}  // namespace vor

#endif
