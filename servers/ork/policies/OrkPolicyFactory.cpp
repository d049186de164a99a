// The policies by their profile names.
#include "IPolicy.h"
#include "OrkR_DataLocality.h"
#include "OrkR_FCFS.h"
#include "OrkR_MinServices.h"
#include "OrkR_Proportion.h"

IPolicy* createPolicy(const ACE_CString& name) {
    if (name == "R_Proportion") return new R_Proportion();
    if (name == "R_DataLocality") return new R_DataLocality();
    if (name == "R_MinimumServices") return new R_MinServices();
    if (name == "R_FCFS") return new R_FCFS();
    return nullptr;
}
