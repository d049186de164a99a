#ifndef SDK_BASE_BASEOPERATION_H
#define SDK_BASE_BASEOPERATION_H

#include "BaseObjectRoot.h"
#include "IOperation.h"

#include <string>

namespace kelo {

// The root of the deferred operations: a name fixed at construction and a
// context id, the given one or, without one, a new UUID text of the API.
// It answers IObjectUnknown and IOperation; subclasses supply run.
class BaseOperation : public BaseObjectRoot, public IOperation {
public:
    BaseOperation(const std::string& name, const char* context);

    int32_t QueryInterface(const char* iid, void** out) override;
    std::string getName() override;
    std::string getContext() override;

protected:
    ~BaseOperation() override;

private:
    const std::string name_;
    const std::string context_;
};

}  // namespace kelo

#endif
