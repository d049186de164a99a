#ifndef PROFILE_IBOUNDARYMANAGERCONFIGURATOR_H
#define PROFILE_IBOUNDARYMANAGERCONFIGURATOR_H

#include <cstdint>

namespace boundaryManager {

class IBoundaryManagerConfig;

// The profile's boundary settings as the session manager feeds them into its
// boundary manager. configure returns 0, or a negative code with the
// thread's last error set; it never throws.
class IBoundaryManagerConfigurator {
public:
    virtual int32_t configure(IBoundaryManagerConfig* config) = 0;
    // Feeds nothing.
    virtual int32_t configure() = 0;
    virtual ~IBoundaryManagerConfigurator() = default;
};

}  // namespace boundaryManager

#endif
