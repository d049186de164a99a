#include "solo/librud/rud.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

char* text(const char* value) { return strdup(value); }

TEST(RudRecordsTest, ContainerSpecStartsEmptyWithoutLimits) {
    rud_containerSpec* spec = rud_create_containerSpec();
    ASSERT_NE(nullptr, spec);
    EXPECT_EQ(nullptr, spec->command);
    EXPECT_EQ(0, spec->nenv);
    for (int32_t limit : spec->limits) EXPECT_EQ(-1, limit);
    spec->command = text("/opt/kelo/bin/tep");
    spec->workDir = text("/tmp");
    spec->nenv = 2;
    spec->env = static_cast<char**>(std::calloc(2, sizeof(char*)));
    spec->env[0] = text("PATH=/bin");
    spec->env[1] = text("A=b");
    rud_free_containerSpec(spec);
    rud_free_containerSpec(nullptr);
}

TEST(RudRecordsTest, ClearFunctionsEmptyTheirRecords) {
    rud_clientinfo info = {text("LUM_SDK"), text("x"), text("host:1")};
    rud_clear_clientinfo(&info);
    EXPECT_EQ(nullptr, info.name);
    EXPECT_EQ(nullptr, info.info);
    EXPECT_EQ(nullptr, info.description);
    rud_clear_clientinfo(nullptr);

    rud_hosttypes types = {2, static_cast<char**>(std::calloc(3, sizeof(char*)))};
    types.types[0] = text("LINUX");
    types.types[1] = text("NTX86");
    rud_clear_hosttypes(&types);
    EXPECT_EQ(0, types.count);
    EXPECT_EQ(nullptr, types.types);

    rud_controlhostreq request = {text("h1"), 3, text("why")};
    rud_clear_controlhostreq(&request);
    EXPECT_EQ(nullptr, request.host);
    EXPECT_EQ(nullptr, request.reason);
}

TEST(RudRecordsTest, MessagesFreeTheirRecordByType) {
    // Type 7 is not an event: nothing is freed, type and record are cleared.
    int32_t notARecord = 0;
    rud_message unknown = {7, &notARecord};
    rud_clear_message(&unknown);
    EXPECT_EQ(0, unknown.type);
    EXPECT_EQ(nullptr, unknown.record);

    rud_allocreply* reply = static_cast<rud_allocreply*>(std::calloc(1, sizeof(rud_allocreply)));
    reply->allocId = text("1");
    reply->consumer = text("app");
    reply->nhosts = 1;
    reply->hosts = static_cast<rud_host_slots*>(std::calloc(1, sizeof(rud_host_slots)));
    reply->hosts[0] = {text("h1"), 2};
    reply->attributes = static_cast<rud_host_attributes*>(std::calloc(1, sizeof(rud_host_attributes)));
    reply->attributes[0].nattributes = 2;
    reply->attributes[0].attributes = static_cast<rud_attribute*>(std::calloc(2, sizeof(rud_attribute)));
    reply->attributes[0].attributes[0].name = text("type");
    reply->attributes[0].attributes[0].type = RUD_TYPE_STRING;
    reply->attributes[0].attributes[0].value.s = text("LINUX");
    reply->attributes[0].attributes[1].name = text("cpuf");
    reply->attributes[0].attributes[1].type = RUD_TYPE_FLOAT;
    reply->attributes[0].attributes[1].value.f = 1.5f;
    rud_message* message = static_cast<rud_message*>(std::calloc(1, sizeof(rud_message)));
    message->type = 1;
    message->record = reply;
    rud_free_message(message);

    rud_containerstatechg_t* change = static_cast<rud_containerstatechg_t*>(std::calloc(1, sizeof *change));
    change->containerId = text("c1");
    change->allocId = text("7");
    change->clientName = text("ORK_app");
    rud_message containerMessage = {3, change};
    rud_clear_message(&containerMessage);
    EXPECT_EQ(nullptr, containerMessage.record);

    rud_hoststatechange_t* host = static_cast<rud_hoststatechange_t*>(std::calloc(1, sizeof *host));
    *host = {text("h1"), 1, text("7"), text("ORK_app"), text("app"), 2};
    rud_message hostMessage = {4, host};
    rud_clear_message(&hostMessage);

    rud_allocreclaim* reclaim = static_cast<rud_allocreclaim*>(std::calloc(1, sizeof *reclaim));
    reclaim->nentries = 1;
    reclaim->entries = static_cast<rud_reclaim_entry*>(std::calloc(1, sizeof(rud_reclaim_entry)));
    reclaim->entries[0] = {text("7"), text("app"), 1, static_cast<rud_host_slots*>(std::calloc(1, sizeof(rud_host_slots))), 0};
    reclaim->entries[0].hosts[0] = {text("h1"), 2};
    reclaim->timeout = 30;
    rud_message reclaimMessage = {2, reclaim};
    rud_clear_message(&reclaimMessage);
    rud_clear_message(nullptr);
}

}  // namespace
