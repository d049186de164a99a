#include "ARM.h"

ARM::ARM(Ref<IApplicationProfile> profile) : profile_(profile) {}
