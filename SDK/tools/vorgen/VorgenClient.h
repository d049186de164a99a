#ifndef VORGEN_VORGENCLIENT_H
#define VORGEN_VORGENCLIENT_H

#include "SDK/tools/vorgen/BaseObject.h"
#include "SDK/tools/vorgen/IGeneratable.h"

namespace vorgen {

// A Java client skeleton; an asynchronous client also gets a callback class.
class Client : public BaseObject, public IGeneratable {
public:
    explicit Client(const ACE_CString& className);

    void setApplication(const ACE_CString& name);
    void setAsync(int async) { async_ = async; }
    // 2 for an asynchronous client (client class and callback class), else 1.
    int getFileCount() const { return async_ == 1 ? 2 : 1; }

    ACE_CString getFileName(int language, int index) override;
    void generate(int language, int index, VorFormattedStringBuilder& builder) override;
    void generateJava(int language, int index, VorFormattedStringBuilder& builder) override;

private:
    int async_ = 0;
    ACE_CString application_;
};

}  // namespace vorgen

#endif
