#ifndef SDK_COM_PRIVATEIDS_H
#define SDK_COM_PRIVATEIDS_H

/* Interface ids that only this server's own classes answer (not in the type
 * library): a connection asks a client-supplied attributes object for them
 * and reads its fields only when the object is one of ours. */

#include "platform/com/com.h"

namespace kelocom {

extern const IID IID_OwnCreationAttributes;
extern const IID IID_OwnOpenAttributes;

}  // namespace kelocom

#endif
