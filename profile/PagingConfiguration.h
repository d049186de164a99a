#ifndef PROFILE_PAGINGCONFIGURATION_H
#define PROFILE_PAGINGCONFIGURATION_H

#include <ace/SString.h>
#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

// The settings of one paging or journaling store as the application profile
// holds them: directory, block size, disk space, bitmap bits, media element
// type and, for the paging stores, the priority of read, write and remove
// requests in each paging mode. The profile owns one per store and hands out
// copies; each user works on its own.
class PagingConfiguration {
public:
    // Paging modes (matrix rows), named "normal", "fast", "fastest".
    enum PagingMode { PAGE_NORMAL = 0, PAGE_FAST = 1, PAGE_FASTEST = 2 };
    // Operations (matrix columns), named "readPriority", "writePriority", "removePriority".
    enum OperationType { READ = 0, WRITE = 1, REMOVE = 2 };
    static constexpr int32_t MODES = 3;
    static constexpr int32_t OPERATIONS = 3;
    typedef int32_t PriorityMatrix[MODES][OPERATIONS];

    // A record with the defaults of the named store. Never raises: an unknown
    // name is logged (0x890088d3) and gives the default constructor's values.
    static PagingConfiguration getInstance(const ACE_CString& storeName);

    // All numbers 0, empty path, matrix 0.
    PagingConfiguration();
    PagingConfiguration(const PagingConfiguration& other);
    PagingConfiguration& operator=(const PagingConfiguration& other);
    virtual ~PagingConfiguration() = default;
    void copyMembers(const PagingConfiguration& other);

    // Applies the store element's attributes and its PagingMode children.
    void parse(const xercesc::DOMNode* element);
    void parsePagingModes(const xercesc::DOMNode* element);

    // Mode or operation name to its index; an unknown name raises 0x890088d1
    // or 0x890088d2 with the name.
    static int32_t getOperatingMode(const ACE_CString& modeName);
    static int32_t getOperationType(const ACE_CString& operationName);
    // Raises 0x890088d1 or 0x890088d2 with the index for one outside 0 to 2.
    int32_t getPriority(int32_t mode, int32_t operation) const;
    // Never raises: unknown names are logged and change nothing.
    void setPriority(const ACE_CString& modeName, const ACE_CString& operationName, int32_t value);
    void getPriorityMatrix(PriorityMatrix& matrix) const;
    void setPriorityMatrix(const PriorityMatrix& matrix);
    static void copyPriorityMatrix(const PriorityMatrix& source, PriorityMatrix& destination);

    // One row of the defaults table each.
    void setPagingTasksDefault();
    void setPagingCommonDataDefault();
    void setJournalingSessionsDefault();
    void setJournalingTasksDefault();
    void setJournalingSessionMetadataDefault();
    // The default paging matrix: write 1, 5 and 10 by mode, everything else 1.
    void setDefaultPriority();

    uint32_t getBlockSize() const { return blockSize_; }
    uint64_t getDiskSpace() const { return diskSpace_; }
    uint64_t getBitmapBits() const { return bitmapBits_; }
    // The directory that holds the store's files.
    const ACE_CString& getPath() const { return path_; }
    void setPath(const ACE_CString& path) { path_ = path; }
    // 0 simple, 1 one file, 2 rolling files; the store refuses other values.
    int32_t getPmeType() const { return pmeType_; }

private:
    void setDefaults(uint32_t blockSize, uint64_t diskSpace, uint64_t bitmapBits, const char* folder);

    uint32_t blockSize_;
    uint64_t diskSpace_;
    uint64_t bitmapBits_;
    ACE_CString path_;
    int32_t pmeType_;
    PriorityMatrix priorities_;
};

#endif
