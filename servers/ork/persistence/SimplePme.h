#ifndef ORK_PERSISTENCE_SIMPLEPME_H
#define ORK_PERSISTENCE_SIMPLEPME_H

#include "servers/ork/persistence/IPhysicalMediaElement.h"

class ConfigurationManager;

// The tracing element (type 0): keeps nothing and writes what it is asked
// to standard output. A read succeeds without a block.
class SimplePme : public IPhysicalMediaElement {
public:
    SimplePme(const ACE_CString& name, const ConfigurationManager& configuration) {}

    int32_t read(uint64_t offset, uint32_t length, ACE_Message_Block** msg, const ACE_CString& kind) override;
    int32_t write(uint64_t offset, uint32_t length, ACE_Message_Block* msg) override;
    int32_t reset() override { return 0; }
    void cleanup(bool removeFiles) override {}
};

#endif
