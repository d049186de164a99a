#ifndef BAX_IPACKAGEINSTALLER_H
#define BAX_IPACKAGEINSTALLER_H

#include "base/Referable.h"

// What the core object needs of a package installer: the kind of run (for
// the run word of its messages) and whether its init has run. The
// installer ends when the last reference to it goes.
class IPackageInstaller : public virtual Referable {
public:
    // True for an installation run, false for an uninstallation run.
    virtual bool isInstall() const = 0;
    virtual bool isInitialised() const = 0;
};

#endif
