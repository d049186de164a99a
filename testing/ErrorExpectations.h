#ifndef TESTING_ERROREXPECTATIONS_H
#define TESTING_ERROREXPECTATIONS_H

#include "base/VorException.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// What a raised error carried: its code and arguments.
struct RaisedError {
    int32_t code = 0;
    std::vector<std::string> arguments;
};

inline std::vector<std::string> argumentsOf(const IVorErrorInfo* error) {
    std::vector<std::string> texts;
    if (error)
        for (const ACE_CString& argument : error->getArguments()) texts.push_back(argument.c_str());
    return texts;
}

// Runs the body and captures the VorException it throws (code 0 when none).
template <class Body>
RaisedError raisedBy(Body body) {
    RaisedError raised;
    try {
        body();
    } catch (VorException* exception) {
        std::unique_ptr<IVorErrorInfo> error(exception->getErrorInfo());
        raised.code = exception->getCode();
        raised.arguments = argumentsOf(error.get());
        delete exception;
    }
    return raised;
}

// Takes the thread's last error.
inline RaisedError lastError() {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    RaisedError raised;
    if (error) {
        raised.code = error->getCode();
        raised.arguments = argumentsOf(error.get());
    }
    return raised;
}

inline int32_t code(uint32_t value) { return static_cast<int32_t>(value); }

#endif
