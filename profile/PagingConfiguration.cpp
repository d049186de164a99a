#include "profile/PagingConfiguration.h"

#include "common/logging/ErrorLog.h"
#include "profile/ProfileErrors.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>
#include <xercesc/dom/DOMNode.hpp>

#include <memory>
#include <unistd.h>

namespace {

const int32_t UNKNOWN_MODE = profile_error::UNKNOWN_PAGING_MODE;
const int32_t UNKNOWN_OPERATION = profile_error::UNKNOWN_PAGING_OPERATION;
const int32_t PAGING_UNKNOWN_STORE = profile_error::UNKNOWN_STORE;

const char* const MODE_NAMES[PagingConfiguration::MODES] = {"normal", "fast", "fastest"};
const char* const OPERATION_NAMES[PagingConfiguration::OPERATIONS] = {"readPriority", "writePriority",
                                                                      "removePriority"};

VOR_LOGGER(pagingConfigurationLogger, "servers.common.utils.PagingConfiguration")

// The working directory the process started in, with a closing separator.
// Read at load time, so a later change of directory does not move the stores.
ACE_CString readStartDirectory() {
    std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), ::free);
    return ACE_CString(cwd ? cwd.get() : ".") + "/";
}
const ACE_CString START_DIRECTORY = readStartDirectory();

// Runs the body; whatever it raises is logged at ERROR and goes no further.
template <class Body>
void runLogged(const char* file, long line, Body body) {
    int32_t result = vor::runGuarded(file, line, [&]() -> int32_t {
        body();
        return 0;
    });
    if (result >= 0) return;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(pagingConfigurationLogger(), log4cxx::Level::getError(), *error);
}

int32_t indexOf(const char* const names[], int32_t count, const ACE_CString& name) {
    for (int32_t i = 0; i < count; ++i)
        if (name == names[i]) return i;
    return -1;
}

}  // namespace

PagingConfiguration PagingConfiguration::getInstance(const ACE_CString& storeName) {
    PagingConfiguration record;
    runLogged(__FILE__, __LINE__, [&]() {
        if (storeName == "PagingTasksInput" || storeName == "PagingTasksOutput")
            record.setPagingTasksDefault();
        else if (storeName == "PagingCommonData")
            record.setPagingCommonDataDefault();
        else if (storeName == "JournalingSessions")
            record.setJournalingSessionsDefault();
        else if (storeName == "JournalingTasks")
            record.setJournalingTasksDefault();
        else if (storeName == "JournalingSessionTagConfig")
            record.setJournalingSessionMetadataDefault();
        else
            vor::throwError(PAGING_UNKNOWN_STORE, "", VOR_LOCATION, vor::ArgList{storeName});
    });
    return record;
}

PagingConfiguration::PagingConfiguration() : blockSize_(0), diskSpace_(0), bitmapBits_(0), pmeType_(0) {
    for (auto& row : priorities_)
        for (int32_t& cell : row) cell = 0;
}

PagingConfiguration::PagingConfiguration(const PagingConfiguration& other) : PagingConfiguration() {
    copyMembers(other);
}

PagingConfiguration& PagingConfiguration::operator=(const PagingConfiguration& other) {
    if (this != &other) copyMembers(other);
    return *this;
}

void PagingConfiguration::copyMembers(const PagingConfiguration& other) {
    blockSize_ = other.blockSize_;
    diskSpace_ = other.diskSpace_;
    bitmapBits_ = other.bitmapBits_;
    path_ = other.path_;
    pmeType_ = other.pmeType_;
    copyPriorityMatrix(other.priorities_, priorities_);
}

void PagingConfiguration::parse(const xercesc::DOMNode* element) {
    VorXmlUtil::findAttribute(element, "path", path_);
    VorXmlUtil::getIntAttribute(element, "blockSize", blockSize_);
    VorXmlUtil::getInt64Attribute(element, "bitmapBits", bitmapBits_);
    VorXmlUtil::getInt64Attribute(element, "diskSpace", diskSpace_);
    VorXmlUtil::getLongAttribute(element, "pmeType", pmeType_);
    parsePagingModes(element);
}

void PagingConfiguration::parsePagingModes(const xercesc::DOMNode* element) {
    if (!element) return;
    for (const xercesc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
        if (VorXmlUtil::getNodeName(child) != "PagingMode") continue;
        const ACE_CString mode = VorXmlUtil::getAttributeValue(child, "name");
        for (const char* operation : OPERATION_NAMES)
            setPriority(mode, operation, toLong(VorXmlUtil::getAttributeValue(child, operation)));
    }
}

int32_t PagingConfiguration::getOperatingMode(const ACE_CString& modeName) {
    int32_t mode = indexOf(MODE_NAMES, MODES, modeName);
    if (mode < 0) vor::throwError(UNKNOWN_MODE, "", VOR_LOCATION, vor::ArgList{modeName});
    return mode;
}

int32_t PagingConfiguration::getOperationType(const ACE_CString& operationName) {
    int32_t operation = indexOf(OPERATION_NAMES, OPERATIONS, operationName);
    if (operation < 0) vor::throwError(UNKNOWN_OPERATION, "", VOR_LOCATION, vor::ArgList{operationName});
    return operation;
}

int32_t PagingConfiguration::getPriority(int32_t mode, int32_t operation) const {
    if (mode < 0 || mode >= MODES) vor::throwError(UNKNOWN_MODE, "", VOR_LOCATION, vor::ArgList{toString(mode)});
    if (operation < 0 || operation >= OPERATIONS)
        vor::throwError(UNKNOWN_OPERATION, "", VOR_LOCATION, vor::ArgList{toString(operation)});
    return priorities_[mode][operation];
}

void PagingConfiguration::setPriority(const ACE_CString& modeName, const ACE_CString& operationName, int32_t value) {
    runLogged(__FILE__, __LINE__, [&]() {
        int32_t row = getOperatingMode(modeName);
        int32_t column = getOperationType(operationName);
        priorities_[row][column] = value;
    });
}

void PagingConfiguration::getPriorityMatrix(PriorityMatrix& matrix) const { copyPriorityMatrix(priorities_, matrix); }

void PagingConfiguration::setPriorityMatrix(const PriorityMatrix& matrix) { copyPriorityMatrix(matrix, priorities_); }

void PagingConfiguration::copyPriorityMatrix(const PriorityMatrix& source, PriorityMatrix& destination) {
    for (int32_t row = 0; row < MODES; ++row)
        for (int32_t column = 0; column < OPERATIONS; ++column) destination[row][column] = source[row][column];
}

void PagingConfiguration::setDefaults(uint32_t blockSize, uint64_t diskSpace, uint64_t bitmapBits,
                                      const char* folder) {
    blockSize_ = blockSize;
    diskSpace_ = diskSpace;
    bitmapBits_ = bitmapBits;
    path_ = START_DIRECTORY + folder + "/";
    pmeType_ = 2;
}

void PagingConfiguration::setPagingTasksDefault() {
    setDefaults(4096, 4294967296ull, 4294967295ull, "paging");
    setDefaultPriority();
}

void PagingConfiguration::setPagingCommonDataDefault() {
    setDefaults(102400, 8589934592ull, 4294967295ull, "paging");
    setDefaultPriority();
}

void PagingConfiguration::setJournalingSessionsDefault() { setDefaults(2048, 536870912ull, 10000, "journaling"); }

void PagingConfiguration::setJournalingTasksDefault() { setDefaults(384, 1073741824ull, 2000000, "journaling"); }

void PagingConfiguration::setJournalingSessionMetadataDefault() { setDefaults(256, 30000, 100, "journaling"); }

void PagingConfiguration::setDefaultPriority() {
    const int32_t writePriority[MODES] = {1, 5, 10};
    for (int32_t mode = 0; mode < MODES; ++mode) {
        setPriority(MODE_NAMES[mode], "readPriority", 1);
        setPriority(MODE_NAMES[mode], "writePriority", writePriority[mode]);
        setPriority(MODE_NAMES[mode], "removePriority", 1);
    }
}
