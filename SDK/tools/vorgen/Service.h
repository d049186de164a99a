#ifndef VORGEN_SERVICE_H
#define VORGEN_SERVICE_H

#include "SDK/tools/vorgen/BaseObject.h"
#include "SDK/tools/vorgen/IGeneratable.h"

namespace vorgen {

// A Java service skeleton.
class Service : public BaseObject, public IGeneratable {
public:
    explicit Service(const ACE_CString& className) : BaseObject(className) {}

    int getFileCount() const { return 1; }
    void generate(int language, int index, VorFormattedStringBuilder& builder) override;
    void generateJava(int language, int index, VorFormattedStringBuilder& builder) override;
};

}  // namespace vorgen

#endif
