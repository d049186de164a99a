#ifndef TESTING_FAKERUD_FAKERECORDS_H
#define TESTING_FAKERUD_FAKERECORDS_H

#include "testing/fakerud/FakeScript.h"
#include "solo/librud/rud.h"

#include <memory>
#include <string>

// The records the fake hands to its callers, built from script words.
namespace fakerud {

// Fills the registration replies from the client's "reply" lines. The
// returned memory holds what they point to; nothing is filled for a reply
// the caller left out.
std::shared_ptr<void> fillReplies(const Script& script, const std::string& client, rud_allocreply_list* allocations,
                                  rud_container_reply* containers, rud_reclaim_reply_list* reclaims);

// Calls the callback of a "fire" line (the words after the client name)
// with a record built from its words, frees the record once the callback
// returned, and gives the callback's result; false when the line names no
// callback the client registered.
bool callCallback(const rud_callbacks& callbacks, const std::string& client, const Tokens& words, int& result);

}  // namespace fakerud

#endif
