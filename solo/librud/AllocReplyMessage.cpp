#include "solo/librud/AllocReplyMessage.h"

#include "solo/librud/RudHandle.h"
#include "solo/librud/RudMemory.h"

#include <cstdlib>

AllocReplyMessage* newReplyMessage(const std::string& allocId, const std::string& consumerName,
                                   const rud_handle* handle) {
    AllocReplyMessage* message = static_cast<AllocReplyMessage*>(std::calloc(1, sizeof(AllocReplyMessage)));
    if (!message) return nullptr;
    message->handle = rud::copyHandle(handle);
    message->reply = static_cast<rud_allocreply*>(std::calloc(1, sizeof(rud_allocreply)));
    if (message->reply) {
        message->reply->allocId = rud::copyText(allocId);
        message->reply->consumer = rud::copyText(consumerName);
    }
    if (!message->handle || !message->reply || !message->reply->allocId || !message->reply->consumer) {
        freeReplyMessage(message);
        return nullptr;
    }
    return message;
}

void freeReplyMessage(AllocReplyMessage* message) {
    if (!message) return;
    rud::freeHandle(message->handle);
    if (rud_allocreply* reply = message->reply) {
        std::free(reply->allocId);
        std::free(reply->consumer);
        for (int32_t i = 0; i < reply->nhosts; ++i) {
            std::free(reply->hosts[i].host);
            rud_host_attributes& list = reply->attributes[i];
            for (int32_t a = 0; list.attributes && a < list.nattributes; ++a)
                if (list.attributes[a].type == RUD_TYPE_STRING) std::free(list.attributes[a].value.s);
            std::free(list.attributes);
        }
        std::free(reply->hosts);
        std::free(reply->attributes);
        std::free(reply);
    }
    std::free(message);
}
