#ifndef PROFILE_TESTS_RECORDINGBOUNDARYMANAGER_H
#define PROFILE_TESTS_RECORDINGBOUNDARYMANAGER_H

#include "profile/IBoundaryManagerConfig.h"
#include "base/VorException.h"

#include <string>
#include <vector>

// Records every call as one line of text, in order; can fail a chosen call.
class RecordingBoundaryManager : public boundaryManager::IBoundaryManagerConfig {
public:
    int32_t addElementDefinition(const boundaryManager::BoundaryElementDefinition& definition) override {
        return record("element " + std::string(definition.elementName.c_str()) + " " + text(definition.values) +
                      " " + text(definition.additionalValues));
    }
    int32_t addBoundaryDefinition(const boundaryManager::BoundaryDefinition& definition) override {
        return record("boundary " + std::string(definition.elementName.c_str()) + " " + text(definition.events));
    }
    int32_t addConfigValue(const ACE_CString& name, const ACE_CString& value) override {
        return record("value " + std::string(name.c_str()) + "=" + value.c_str());
    }
    int32_t reset() override { return record("reset"); }

    std::vector<std::string> calls;
    size_t failAt = SIZE_MAX;  // index of the call that fails
    int32_t failure = static_cast<int32_t>(0x89007d62);

private:
    static std::string text(const boundaryManager::TextMap& values) {
        std::string joined = "{";
        for (const auto& value : values)
            joined += std::string(joined.size() > 1 ? "," : "") + value.first.c_str() + "=" + value.second.c_str();
        return joined + "}";
    }
    int32_t record(const std::string& call) {
        calls.push_back(call);
        if (calls.size() - 1 != failAt) return 0;
        vor::setLastError(new VorErrorInfo(failure, "RecordingBoundaryManager:1", "", "", vor::ArgList{"x"}));
        return failure;
    }
};

#endif
