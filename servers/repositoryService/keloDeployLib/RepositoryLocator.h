#ifndef KELODEPLOY_REPOSITORYLOCATOR_H
#define KELODEPLOY_REPOSITORYLOCATOR_H

#include <ace/SString.h>

namespace kelodeploy {

// The repository service's address ("BAX_DEPLOY") as the orchestration
// layer publishes it; empty when it is not found.
ACE_CString locateRepositoryService();

}  // namespace kelodeploy

#endif
