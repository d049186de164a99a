#ifndef COMMON_VORERRORINFO_H
#define COMMON_VORERRORINFO_H

#include <ace/SString.h>

#include <cstdint>
#include <vector>

class ACE_Message_Block;

namespace vor {
// The values of a catalogue pattern's placeholders {0}, {1}, ... in order.
typedef std::vector<ACE_CString> ArgList;
}

// An error as every component sees it: a code whose low 24 bits are a
// catalogue message id, where it was raised, two texts, the pattern's
// arguments, and optionally a data block with a short message.
class IVorErrorInfo {
public:
    virtual ~IVorErrorInfo() = default;
    virtual int32_t getCode() const = 0;
    virtual const ACE_CString& getLocation() const = 0;
    virtual const ACE_CString& getDetail() const = 0;
    virtual const ACE_CString& getName() const = 0;
    virtual const vor::ArgList& getArguments() const = 0;
    // Replaces the attached block by a deep copy of the given one (null detaches).
    virtual void setData(const ACE_Message_Block* data) = 0;
    virtual const ACE_Message_Block* getData() const = 0;
    // Keeps at most the first 256 characters.
    virtual void setMessage(const ACE_CString& message) = 0;
    virtual const ACE_CString& getMessage() const = 0;
    virtual void setFlag(bool applyDebugAction) = 0;
    virtual bool getFlag() const = 0;
};

class VorErrorInfo : public IVorErrorInfo {
public:
    static const size_t MAX_MESSAGE = 256;

    VorErrorInfo();
    VorErrorInfo(int32_t code, const ACE_CString& location, const ACE_CString& detail, const ACE_CString& name,
                 const vor::ArgList& arguments);
    VorErrorInfo(const VorErrorInfo&) = delete;
    VorErrorInfo& operator=(const VorErrorInfo&) = delete;
    ~VorErrorInfo() override;

    // Replaces code, location, texts and arguments and sets the flag; data and message stay.
    void set(int32_t code, const ACE_CString& location, const ACE_CString& detail, const ACE_CString& name,
             const vor::ArgList& arguments);

    int32_t getCode() const override { return code_; }
    const ACE_CString& getLocation() const override { return location_; }
    const ACE_CString& getDetail() const override { return detail_; }
    const ACE_CString& getName() const override { return name_; }
    const vor::ArgList& getArguments() const override { return arguments_; }
    void setData(const ACE_Message_Block* data) override;
    const ACE_Message_Block* getData() const override { return data_; }
    void setMessage(const ACE_CString& message) override;
    const ACE_CString& getMessage() const override { return message_; }
    void setFlag(bool applyDebugAction) override { flag_ = applyDebugAction; }
    bool getFlag() const override { return flag_; }

    virtual void setName(const ACE_CString& name) { name_ = name; }
    virtual void setDetail(const ACE_CString& detail) { detail_ = detail; }

private:
    int32_t code_;
    ACE_CString location_;
    ACE_CString detail_;
    ACE_CString name_;
    vor::ArgList arguments_;
    ACE_Message_Block* data_;
    ACE_CString message_;
    bool flag_;
};

#endif
