#include "SDK/tools/vorexec/messages/ExecutionMessages.h"

#include "SDK/cpp/KeloException.h"

#include <cstdio>

namespace vorexec {

namespace {

const int32_t MAJOR_VERSION = 1;

void writeText(kelo::OutputStream& out, const OptionalText& text) {
    out.write(text ? text->c_str() : static_cast<const char*>(nullptr));
}

void readText(kelo::InputStream& in, OptionalText& text) {
    char* read = nullptr;
    in.read(read);
    if (!read) {
        text.reset();
        return;
    }
    text.reset(new std::string(read));
    delete[] read;
}

void writeEnvironment(kelo::OutputStream& out, const std::vector<std::string>& environment) {
    out.write(static_cast<int32_t>(environment.size()));
    for (const std::string& entry : environment) out.write(entry);
}

void readEnvironment(kelo::InputStream& in, std::vector<std::string>& environment) {
    environment.clear();
    int32_t count = 0;
    in.read(count);
    for (int32_t i = 0; i < count; ++i) {
        // Each entry is at least its length item: a count from a peer is
        // checked against what is left before the list grows.
        in.requireLeft(1);
        OptionalText entry;
        readText(in, entry);
        environment.push_back(entry ? *entry : std::string());
    }
}

bool hasMore(kelo::InputStream& in) {
    try {
        in.requireLeft(1);
        return true;
    } catch (const kelo::KeloException&) {
        return false;
    }
}

[[noreturn]] void throwVersion(const char* format, int32_t received) {
    char text[128];
    std::snprintf(text, sizeof text, format, received, MAJOR_VERSION);
    throw kelo::FatalException(text, 0);
}

}  // namespace

ExecutionContext::ExecutionContext() = default;

ExecutionContext::ExecutionContext(const char* preCommand, const char* postCommand) {
    if (preCommand) preCommand_.reset(new std::string(preCommand));
    if (postCommand) postCommand_.reset(new std::string(postCommand));
}

void ExecutionContext::serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) {
    stream->write(majorVersion_);
    stream->write(minorVersion_);
    writeText(*stream, preCommand_);
    writeText(*stream, postCommand_);
    writeEnvironment(*stream, environment_);
}

void ExecutionContext::deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) {
    // Nothing of an earlier read survives a refused or truncated one.
    preCommand_.reset();
    postCommand_.reset();
    environment_.clear();
    stream->read(majorVersion_);
    stream->read(minorVersion_);
    if (majorVersion_ > MAJOR_VERSION)
        throwVersion("Invalid ExecutionContext major version %d.  Expected version %d", majorVersion_);
    readText(*stream, preCommand_);
    readText(*stream, postCommand_);
    readEnvironment(*stream, environment_);
}

ExecutionInput::ExecutionInput() = default;

ExecutionInput::ExecutionInput(const char* preCommand, const char* postCommand, const char* command) {
    if (preCommand) preCommand_.reset(new std::string(preCommand));
    if (postCommand) postCommand_.reset(new std::string(postCommand));
    if (command) command_.reset(new std::string(command));
}

void ExecutionInput::serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) {
    stream->write(majorVersion_);
    stream->write(minorVersion_);
    writeText(*stream, preCommand_);
    writeText(*stream, postCommand_);
    writeEnvironment(*stream, environment_);
    writeText(*stream, command_);
}

void ExecutionInput::deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) {
    preCommand_.reset();
    postCommand_.reset();
    environment_.clear();
    command_.reset();
    stream->read(majorVersion_);
    stream->read(minorVersion_);
    if (majorVersion_ != MAJOR_VERSION)
        throwVersion("Invalid ExecutionInput major version %d. Expected version %d", majorVersion_);
    readText(*stream, preCommand_);
    readText(*stream, postCommand_);
    readEnvironment(*stream, environment_);
    readText(*stream, command_);
}

void ExecutionOutput::serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) {
    stream->write(majorVersion_);
    stream->write(minorVersion_);
    stream->write(exitCode_);
    if (majorVersion_ > 1 || minorVersion_ >= 1) {
        stream->write(output_);
        stream->write(error_);
    }
}

void ExecutionOutput::deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) {
    majorVersion_ = minorVersion_ = exitCode_ = 0;
    output_.clear();
    error_.clear();
    stream->read(majorVersion_);
    stream->read(minorVersion_);
    stream->read(exitCode_);
    // A 1.0 body ends here; so may one of a later minor version that adds
    // nothing after the code.
    if ((majorVersion_ > 1 || minorVersion_ >= 1) && hasMore(*stream)) {
        stream->read(output_);
        stream->read(error_);
    }
}

void ExecutionSessionContext::addEnvironment(const std::string& name, const std::string& value) {
    environment_.push_back(name + "=" + value);
}
void ExecutionSessionContext::setPreCommand(const std::string& text) { preCommand_.reset(new std::string(text)); }
void ExecutionSessionContext::setPostCommand(const std::string& text) { postCommand_.reset(new std::string(text)); }
void ExecutionSessionContext::setSessionType(const std::string& text) { sessionType_ = text; }

void ExecutionCommandContext::addEnvironment(const std::string& name, const std::string& value) {
    environment_.push_back(name + "=" + value);
}
void ExecutionCommandContext::setPreCommand(const std::string& text) { preCommand_.reset(new std::string(text)); }
void ExecutionCommandContext::setPostCommand(const std::string& text) { postCommand_.reset(new std::string(text)); }
void ExecutionCommandContext::setCommand(const std::string& text) { command_.reset(new std::string(text)); }

}  // namespace vorexec
