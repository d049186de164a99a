// The policies by their profile names.
#include "IPolicy.h"
#include "OrkR_Proportion.h"

IPolicy* createPolicy(const ACE_CString& name) {
    if (name == "R_Proportion") return new R_Proportion();
    return nullptr;
}
