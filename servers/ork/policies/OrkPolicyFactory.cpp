// The policies by their profile names.
#include "servers/ork/contracts/IPolicy.h"
#include "servers/ork/policies/OrkR_DataLocality.h"
#include "servers/ork/policies/OrkR_FCFS.h"
#include "servers/ork/policies/OrkR_MinServices.h"
#include "servers/ork/policies/OrkR_Proportion.h"

// Matches the profile name exactly and returns a new, not yet initialised policy that the caller
// owns, or null for an unknown name; R_MinimumServices creates R_MinServices.
IPolicy* createPolicy(const ACE_CString& name) {
    if (name == "R_Proportion") return new R_Proportion();
    if (name == "R_DataLocality") return new R_DataLocality();
    if (name == "R_MinimumServices") return new R_MinServices();
    if (name == "R_FCFS") return new R_FCFS();
    return nullptr;
}
