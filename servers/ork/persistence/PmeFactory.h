#ifndef ORK_PERSISTENCE_PMEFACTORY_H
#define ORK_PERSISTENCE_PMEFACTORY_H

#include "servers/ork/persistence/ConfigurationManager.h"
#include "servers/ork/persistence/IPhysicalMediaElement.h"

// Makes the media elements of one store, each on the factory's own copy of
// the store's configuration: type 0 a SimplePme, 1 a FilePme, 2 a
// RollingFilePme. Any other type logs 0x890088cf at WARN and gives a
// RollingFilePme. An element that cannot be allocated gives an empty Ref.
class PmeFactory {
public:
    explicit PmeFactory(const ConfigurationManager& configuration) : configuration_(configuration) {}

    Ref<IPhysicalMediaElement> getPmePtr(int32_t type, const ACE_CString& name);
    // On the name "DefaultPersistFile.dat".
    Ref<IPhysicalMediaElement> getPmePtr(int32_t type);

private:
    ConfigurationManager configuration_;
};

#endif
