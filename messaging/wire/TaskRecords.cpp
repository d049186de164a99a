#include "messaging/wire/TaskRecords.h"

#include <new>

TaskInput::~TaskInput() {
    if (data) data->release();
}

TaskOutputItem::~TaskOutputItem() {
    delete error;
    if (data) data->release();
}

AllocResult::~AllocResult() {
    delete serviceName;
    delete serviceId;
    delete info;
    delete error;
}

namespace {
template <class Vector>
void deleteAll(Vector* records) {
    if (!records) return;
    for (auto* record : *records) delete record;
    delete records;
}
}  // namespace

void deleteTaskInputs(TaskInputVector* inputs) { deleteAll(inputs); }
void deleteTaskOutputItems(TaskOutputVector* outputs) { deleteAll(outputs); }
void deleteAllocResults(AllocResultVector* results) { deleteAll(results); }
void deleteTextPairs(TextPairVector* pairs) { deleteAll(pairs); }
void deleteTextList(TextList* texts) { deleteAll(texts); }
void deleteTextTriple(TextTriple* triple) { delete triple; }

TextPairVector* copyTextPairs(const TextPairVector* pairs) {
    if (!pairs) return nullptr;
    TextPairVector* copy = new (std::nothrow) TextPairVector();
    if (!copy) return nullptr;
    try {
        copy->reserve(pairs->size());
        for (const TextPair* pair : *pairs) {
            TextPair* duplicate = new TextPair(*pair);
            copy->push_back(duplicate);
        }
    } catch (const std::bad_alloc&) {
        // The pairs copied so far stay in the copy.
    }
    return copy;
}
