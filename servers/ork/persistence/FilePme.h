#ifndef ORK_PERSISTENCE_FILEPME_H
#define ORK_PERSISTENCE_FILEPME_H

#include "servers/ork/persistence/IPhysicalMediaElement.h"
#include "common/persist/PersistFile.h"

#include <mutex>

class ConfigurationManager;

// The element of one plain file (type 1). The file is opened or created when
// the element is made (write-through when the store's flushDataAsap is set);
// an opening that fails is logged at WARN and leaves an element whose reads
// and writes fail until reset opens it. Every operation holds the element's
// lock, so positioning and transfer are one step.
class FilePme : public IPhysicalMediaElement {
public:
    FilePme(const FilePme&) = delete;
    FilePme& operator=(const FilePme&) = delete;
    // "DefaultPersistFile.dat", without write-through.
    FilePme();
    FilePme(const ACE_CString& name, const ConfigurationManager& configuration);

    int32_t read(uint64_t offset, uint32_t length, ACE_Message_Block** msg, const ACE_CString& kind) override;
    int32_t write(uint64_t offset, uint32_t length, ACE_Message_Block* msg) override;
    // Closes and opens the file again; 0 or the code of the failed opening.
    int32_t reset() override;
    void cleanup(bool removeFiles) override;

    const ACE_CString& getName() const { return name_; }

private:
    void init();

    std::recursive_mutex lock_;
    PersistFile file_;
    ACE_CString name_;
    bool writeThrough_;
};

#endif
