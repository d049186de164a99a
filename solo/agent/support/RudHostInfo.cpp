#include "solo/agent/support/RudHostInfo.h"

bool RudHostInfo::isAgent() const { return type_.length() >= 5 && type_.substring(0, 5) == "AGENT"; }
