#ifndef INTERFACES_TESTS_DESCRIBE_H
#define INTERFACES_TESTS_DESCRIBE_H

// One text per received argument, so the tests can compare what a typed
// method got: texts in quotes, numbers in decimal, blocks as their bytes,
// errors as their code, records field by field, "null" for a null pointer.
// presence() says only "set" or "null" for a pointer: what a method may say
// of a call that did not arrive whole, without looking inside.

#include "interfaces/tests/CallTestUtil.h"
#include "interfaces/client/OrkFrontEndTypes.h"
#include "interfaces/marshal/VorStringVector.h"
#include "interfaces/marshal/WireRecords.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace clientiftest {

using corvCDRMarshal::Owned;

inline std::string describe(const AttributeList& attributes);
inline std::string describe(const SessionRequest& request);
inline std::string describe(const TaskSubmission& task);
inline std::string describe(const TaskOutput& task);
inline std::string describe(const SessionUpdate& update);
inline std::string describe(const SessionUpdateResult& result);
inline std::string describe(const SessionArray& sessions);
inline std::string describe(const TaskIdList& ids);
inline std::string describe(const TextList& texts);
inline std::string describe(const TextPairVector& pairs);
inline std::string describe(const TaskInputVector& inputs);
inline std::string describe(const TaskOutputVector& outputs);
inline std::string describe(const AllocResultVector& results);
inline std::string describe(const VorStringVector& texts);

inline std::string describe(const ACE_CString& text) { return std::string("'") + text.c_str() + "'"; }
inline std::string describe(int64_t number) { return std::to_string(number); }
inline std::string describe(const ACE_Message_Block& block) { return "<" + interfacetest::bytesOf(&block) + ">"; }
inline std::string describe(const IVorErrorInfo& error) {
    return "error(" + std::to_string(error.getCode()) + "," + error.getName().c_str() + ")";
}
inline std::string describe(const VorVersion& version) {
    return std::to_string(version.getMajor()) + "." + std::to_string(version.getMinor()) + "." +
           std::to_string(version.getPatch());
}
inline std::string describe(const VorActionsInfo& actions) {
    return "actions(" + std::to_string(actions.getAction()) + "," + std::to_string(actions.getResult()) + "," +
           std::to_string(actions.getMethod()) + "," + std::to_string(actions.getValue()) + ")";
}
inline std::string describe(const TextTriple& triple) {
    return "(" + describe(triple.first) + "," + describe(triple.second) + "," + describe(triple.third) + ")";
}

template <class T>
std::string describe(const T* pointer) {
    return pointer ? describe(*pointer) : "null";
}
template <class T>
std::string describe(const Owned<T>& owned) {
    return describe(static_cast<const T*>(owned.get()));
}

template <class Items, class Each>
std::string listOf(const Items& items, Each each) {
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + each(items[i]);
    return text + "]";
}

inline std::string describe(const AttributeList& attributes) {
    std::string text = "{";
    for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i)
        text += std::string(i ? "," : "") + attributes.names[i].c_str() + "=" + attributes.values[i].c_str();
    return text + "}";
}
inline std::string describe(const SessionRequest& request) {
    return "request(" + describe(request.name) + "," + describe(request.type) + "," +
           (request.sendAsap ? "asap" : "pull") + "," + describe(request.commonData) + "," +
           describe(request.attributes) + ")";
}
inline std::string describe(const TaskSubmission& task) {
    return "submission(" + describe(task.input) + "," + describe(task.attributes) + ")";
}
inline std::string describe(const TaskOutput& task) {
    return "output(" + std::to_string(task.taskId) + "," + (task.failed ? "failed" : "done") + "," +
           describe(task.output) + "," + describe(task.attributes) + ")";
}
inline std::string describe(const SessionUpdate& update) {
    return "update(" + describe(update.commonData) + "," + describe(update.attributes) + ")";
}
inline std::string describe(const SessionUpdateResult& result) {
    return "result(" + describe(result.error) + "," + describe(result.attributes) + ")";
}
inline std::string describe(const SessionArray& sessions) {
    std::string text = "[";
    for (size_t i = 0; i < sessions.ids.size() && i < sessions.texts.size(); ++i)
        text += (i ? "," : "") + std::to_string(sessions.ids[i]) + ":" + sessions.texts[i].c_str();
    return text + "]";
}
inline std::string describe(const TaskIdList& ids) {
    return listOf(ids, [](uint32_t id) { return std::to_string(id); });
}
inline std::string describe(const TextList& texts) {
    return listOf(texts, [](const ACE_CString* text) { return describe(text); });
}
inline std::string describe(const TextPairVector& pairs) {
    return listOf(pairs, [](const TextPair* pair) { return describe(pair->first) + ":" + describe(pair->second); });
}
inline std::string describe(const TaskInputVector& inputs) {
    return listOf(inputs, [](const TaskInput* input) {
        return std::to_string(input->taskId) + ":" + describe(static_cast<const ACE_Message_Block*>(input->data));
    });
}
inline std::string describe(const TaskOutputVector& outputs) {
    return listOf(outputs, [](const TaskOutputItem* output) {
        return std::to_string(output->taskId) + ":" + describe(output->runtime) + ":" +
               describe(static_cast<const ACE_Message_Block*>(output->data)) + ":" +
               describe(static_cast<const IVorErrorInfo*>(output->error));
    });
}
inline std::string describe(const AllocResultVector& results) {
    return listOf(results, [](const AllocResult* result) {
        return describe(static_cast<const ACE_CString*>(result->serviceName)) + ":" +
               describe(static_cast<const ACE_CString*>(result->serviceId)) + ":" +
               describe(static_cast<const ACE_CString*>(result->info)) + ":" +
               describe(static_cast<const IVorErrorInfo*>(result->error));
    });
}

inline std::string describe(const VorStringVector& texts) {
    return listOf(texts, [](const ACE_CString& text) { return describe(text); });
}

template <class T>
std::string presence(const Owned<T>& owned) {
    return owned ? "set" : "null";
}
template <class T>
std::string presence(const T& value) {
    return describe(value);
}

inline std::vector<std::string> namesOf(const char* list) {
    std::vector<std::string> names;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');) names.push_back(name.substr(name.find_first_not_of(' ')));
    return names;
}

// "<method> state=<s> <name>=<argument> ...": described in full when the
// call arrived whole, otherwise by presence only.
template <class Call, class... A>
std::string lineOf(int32_t state, const A&... arguments) {
    const std::vector<std::string> names = namesOf(Call::argumentNames);
    const std::vector<std::string> values = {(state == 0 ? describe(arguments) : presence(arguments))...};
    std::string line = std::string(Call::methodName) + " state=" + std::to_string(state);
    for (size_t i = 0; i < values.size(); ++i) line += " " + names[i] + "=" + values[i];
    return line;
}

}  // namespace clientiftest

#endif
