#ifndef PROFILE_IHISTORYCONFIG_H
#define PROFILE_IHISTORYCONFIG_H

#include "base/Referable.h"

#include <ace/SString.h>
#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

// The data-history settings of one application: directory, delimiter, file
// roll-over, poll frequency, retry delay and the application name the files
// carry. The profile creates one and fills it from its DataHistory element
// and the consumer's "ioRetryDelay"; the history writer and queries read it.
class IHistoryConfig : public virtual Referable {
public:
    virtual ~IHistoryConfig() = default;

    virtual const uint32_t* getRetryDelay() const = 0;      // seconds
    virtual const uint32_t* getPollFrequency() const = 0;   // seconds
    virtual double getFileSwitchTime() const = 0;           // seconds
    virtual const uint64_t* getFileSwitchSize() const = 0;  // bytes
    virtual const ACE_CString& getPath() const = 0;
    virtual const ACE_CString& getApplicationName() const = 0;
    virtual double getLastingPeriod() const = 0;  // seconds
    virtual char getDelimiter() const = 0;
    virtual void setApplicationName(const ACE_CString& name) = 0;
    // Reads the attributes of the DataHistory element.
    virtual void parse(const xercesc::DOMNode* element) = 0;
    virtual void setFileSwitchTime(double seconds) = 0;
    virtual void setFileSwitchSize(uint32_t bytes) = 0;
    // Sets one setting by its profile attribute name; other names are ignored.
    virtual void setAttribute(const ACE_CString& name, const ACE_CString& value) = 0;
};

#endif
