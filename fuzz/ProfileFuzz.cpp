// An application profile's XML text, as the director and the session
// manager read a profile that an administrator registered.
#include "profile/ApplicationProfile.h"
#include "fuzz/FuzzSupport.h"
#include "base/VorException.h"

#include <ace/Message_Block.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ACE_Message_Block text(size + 1);
    text.copy(reinterpret_cast<const char*>(data), size);
    Ref<ApplicationProfile> profile(new ApplicationProfile());
    if (profile->init(&text) < 0) delete vor::takeLastError();
    return 0;
}
