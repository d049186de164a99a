#ifndef ORK_PERSISTENCE_ROLLINGFILEPME_H
#define ORK_PERSISTENCE_ROLLINGFILEPME_H

#include "servers/ork/persistence/IPhysicalMediaElement.h"
#include "servers/ork/persistence/PmeFactory.h"

#include <vector>

// The element of type 2: one element's byte range spread over sub-files
// "<base>.0", "<base>.1", ... of the store's PME size each, every one a
// FilePme. Sub-file 0 and the consecutive sub-files of an earlier run are
// opened when the element is made; further ones are created in order when a
// read or write first reaches them. A read or write must lie in one sub-file
// (0x890088ca, 0x890088c9 otherwise, with nothing opened or transferred).
// No lock of its own: calls on one element must not overlap.
class RollingFilePme : public IPhysicalMediaElement {
public:
    // "DefaultPersistFile.dat", no sub-file open.
    explicit RollingFilePme(const ConfigurationManager& configuration);
    RollingFilePme(const ACE_CString& baseName, const ConfigurationManager& configuration);

    int32_t read(uint64_t offset, uint32_t length, ACE_Message_Block** msg, const ACE_CString& kind) override;
    int32_t write(uint64_t offset, uint32_t length, ACE_Message_Block* msg) override;
    // Resets every open sub-file in order, stopping at the first failure.
    int32_t reset() override;
    void cleanup(bool removeFiles) override;

private:
    ACE_CString createSubfilename(uint64_t number) const;
    ACE_CString getNextSubfilename() const;
    static bool fileExists(const ACE_CString& name);
    void openFile(const ACE_CString& name);
    void openNextSubfile();
    bool openNextExistingSubfile();
    void createSubfilesIfNecessary(uint64_t number);
    // The sub-file holding the whole range and the range's offset in it;
    // raises crossingCode when the range does not lie in one sub-file.
    uint64_t locate(uint64_t offset, uint32_t length, int32_t crossingCode, uint64_t& position) const;

    uint64_t subfileSize_;
    std::vector<Ref<IPhysicalMediaElement>> subfiles_;
    ACE_CString baseName_;
    PmeFactory factory_;
};

#endif
