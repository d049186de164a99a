#ifndef COMMON_ROLLING_POLICIES_H
#define COMMON_ROLLING_POLICIES_H

#include <log4cxx/rolling/rollingpolicy.h>

// log4cxx 1.0 deletes the private part of its fixed-window rolling policy (the
// one a rolling file rolls with by size) through the base part's type, whose
// destructor is not virtual: a delete of the wrong size, which the address
// sanitizer reports at the end of every process that logged to such a file.
// The library's fault, and its sanitizer has no suppression for this kind of
// report: the policies are kept to the end of the process instead, so that
// delete never runs. One small object for each rolling file set up.
namespace vor {

void keepRollingPolicyToTheEnd(const log4cxx::rolling::RollingPolicyPtr& policy);

// The same for every rolling file of the logging configuration in place (as a
// configuration file made it).
void keepConfiguredRollingPoliciesToTheEnd();

}  // namespace vor

#endif
