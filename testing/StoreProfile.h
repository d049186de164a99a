#ifndef TESTING_STOREPROFILE_H
#define TESTING_STOREPROFILE_H

#include "profile/ApplicationProfile.h"

#include <ace/Message_Block.h>

#include <map>
#include <stdexcept>
#include <string>

namespace store_test {

const char* const STORE_NAMES[] = {"PagingTasksInput", "PagingTasksOutput", "PagingCommonData",
                                   "JournalingSessions", "JournalingTasks", "JournalingSessionTagConfig"};

// The application profile a persistence manager is made from: application
// App1, GUID G7, every store in the folder, with extra attributes of a
// store's element (blockSize, diskSpace, ...) and of the Consumer element.
// Throws when the profile does not load.
inline Ref<IApplicationProfile> profileWithStoresIn(const std::string& folder,
                                                    const std::map<std::string, std::string>& storeAttributes = {},
                                                    const std::string& consumerAttributes = "ioRetryDelay=\"1\"") {
    std::string stores;
    for (const char* name : STORE_NAMES) {
        auto extra = storeAttributes.find(name);
        stores += std::string("<") + name + " path=\"" + folder + "/\"" +
                  (extra == storeAttributes.end() ? "" : " " + extra->second) + "/>";
    }
    const std::string text = "<Profile><Consumer applicationName=\"App1\" " + consumerAttributes +
                             "/><KELO version=\"4.0\">" + stores +
                             "</KELO><Service name=\"S\"><osTypes/></Service></Profile>";
    Ref<ApplicationProfile> profile(new ApplicationProfile());
    ACE_Message_Block block(text.size() + 1);
    block.copy(text.c_str(), text.size() + 1);
    if (profile->init(&block) != 0) throw std::runtime_error("the test profile does not load: " + text);
    profile->setApplicationProfileGuid("G7");
    return profile.get();
}

}  // namespace store_test

#endif
