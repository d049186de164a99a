/*
 * Plays the client side of the connect protocol over a raw socket, so a test can send requests and
 * examine the answers field by field. The constructor has to complete the name handshake before
 * anything else may pass. After that, requests go out as a body built by the static helpers and
 * framed with a hash of the method name. Answers come back as a fixed-size header, whose words
 * give the body length and type hash, and a body that is unmarshalled by the matching call class
 * into a flat ConnectAnswer.
 */
#include "servers/lum/tests/orks/ConnectClient.h"

#include "messaging/tests/CoreTestSupport.h"
#include "messaging/core/Protocol.h"

#include <ace/CDR_Base.h>

#include <cstring>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace lum_test {

namespace {

const char* const CLIENT_NAME = "connect-test-client";

// A frame as the director's reader delivers it: one aligned block.
struct BlockRelease {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};
std::unique_ptr<ACE_Message_Block, BlockRelease> alignedBlock(const std::string& bytes) {
    // The extra MAX_ALIGNMENT bytes leave room for the shift made by mb_align. Aligning has to
    // come before the copy, because it moves the read and write pointers.
    std::unique_ptr<ACE_Message_Block, BlockRelease> block(
        new ACE_Message_Block(bytes.size() + ACE_CDR::MAX_ALIGNMENT));
    ACE_CDR::mb_align(block.get());
    block->copy(bytes.data(), bytes.size());
    return block;
}

// Joins a whole continuation chain; a null block gives an empty string, so callers that must tell
// absent from empty check the pointer themselves.
std::string bytesOf(const ACE_Message_Block* block) {
    std::string bytes;
    for (; block; block = block->cont()) bytes.append(block->rd_ptr(), block->length());
    return bytes;
}

// The caller owns the returned block and must release it.
ACE_Message_Block* blockOf(const VorData& data) {
    ACE_Message_Block* block = new ACE_Message_Block(data.length());
    if (data.length() > 0) block->copy(data.data(), data.length());
    return block;
}

// The caller must pass a header of at least offset + 4 bytes. The bytes are taken in host order,
// so the result is right on a little-endian host.
uint32_t wordAt(const std::string& header, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, header.data() + offset, 4);  // the director writes little-endian
    return value;
}

template <class Call>
bool is(uint32_t hash) {
    return hash == tranzo::typeHash((std::string("IVorAPIConnectResp::") + Call::methodName).c_str());
}

void readError(const corvCDRMarshal::Owned<IVorErrorInfo>& error, ConnectAnswer& answer) {
    if (!error) return;
    answer.errorCode = error->getCode();
    for (const ACE_CString& argument : error->getArguments()) answer.errorArguments.push_back(argument.c_str());
}

// hasAttributes keeps a null list apart from one that is present but empty, since both leave
// attributes empty.
void readList(const corvCDRMarshal::Owned<VorStringVector>& list, ConnectAnswer& answer) {
    answer.hasAttributes = static_cast<bool>(list);
    if (list)
        for (const ACE_CString& text : *list) answer.attributes.push_back(text.c_str());
}

template <class Call>
std::unique_ptr<Call> received(const std::string& body, ConnectAnswer& answer) {
    std::unique_ptr<Call> call(new Call());
    call->unmarshal(alignedBlock(body).get());
    answer.method = Call::methodName;
    answer.state = call->getStatus();
    return call;
}

// The hash alone selects the call class, and argument positions differ between them: the token is
// argument 3 of connectionEstablished but argument 2 of reconnectionEstablished. A hash that
// matches none gives the method "unknown" and leaves the body unread.
ConnectAnswer decode(uint32_t hash, const std::string& body) {
    typedef IVorAPIConnectResp R;
    ConnectAnswer answer;
    if (is<R::connectionEstablished_Call>(hash)) {
        auto call = received<R::connectionEstablished_Call>(body, answer);
        answer.id = call->argument<0>().c_str();
        answer.connectionId = call->argument<1>().c_str();
        readList(call->argument<2>(), answer);
        answer.token = bytesOf(call->argument<3>().get());
        answer.hasProfile = static_cast<bool>(call->argument<4>());
        answer.profile = bytesOf(call->argument<4>().get());
    } else if (is<R::connectionFailed_Call>(hash)) {
        auto call = received<R::connectionFailed_Call>(body, answer);
        answer.id = call->argument<0>().c_str();
        readError(call->argument<1>(), answer);
    } else if (is<R::reconnectionEstablished_Call>(hash)) {
        auto call = received<R::reconnectionEstablished_Call>(body, answer);
        answer.id = call->argument<0>().c_str();
        readList(call->argument<1>(), answer);
        answer.token = bytesOf(call->argument<2>().get());
    } else if (is<R::reconnectionFailed_Call>(hash)) {
        auto call = received<R::reconnectionFailed_Call>(body, answer);
        answer.id = call->argument<0>().c_str();
        readError(call->argument<1>(), answer);
    } else {
        answer.method = "unknown";
    }
    return answer;
}

template <class Call>
std::string bodyOf(const std::string& id, const std::string& appName, const VorData& credential) {
    // Holds the credential block until the marshalled bytes have been copied out, then releases
    // it.
    std::unique_ptr<ACE_Message_Block, BlockRelease> block(blockOf(credential));
    Call call(ACE_CString(id.c_str()), ACE_CString(appName.c_str()), block.get());
    return bytesOf(call.getMessageBlock());
}

}  // namespace

ConnectClient::ConnectClient(int port) : fd_(coretest::rawConnect(port)) {
    std::string header, name;
    // The director speaks first: its header gives the length of its name at offset 8, and only
    // after reading that name does the client send its own. A failure at any step closes the
    // socket.
    if (fd_ >= 0 && coretest::readExactly(fd_, tranzo::Protocol::HEADER_SIZE, header) &&
        coretest::readExactly(fd_, wordAt(header, 8), name) &&
        coretest::writeAll(fd_, coretest::frame(tranzo::typeHash(tranzo::handshakeType()), CLIENT_NAME))) {
        peerName_ = name;
        return;
    }
    close();
}

ConnectClient::~ConnectClient() { close(); }

void ConnectClient::close() {
    if (fd_ >= 0) ::close(fd_);
    // Resetting to -1 makes a repeated close harmless and makes send, next and pending fail at
    // once.
    fd_ = -1;
}

std::string ConnectClient::connectBody(const std::string& id, const std::string& appName, const VorData& credential) {
    return bodyOf<IVorAPIConnect::connect_Call>(id, appName, credential);
}

std::string ConnectClient::reconnectBody(const std::string& id, const std::string& appName,
                                         const VorData& credential) {
    return bodyOf<IVorAPIConnect::reconnect_Call>(id, appName, credential);
}

bool ConnectClient::send(const std::string& method, const std::string& body) {
    // The method is given without its interface, so "connect" is hashed as
    // "IVorAPIConnect::connect".
    return fd_ >= 0 &&
           coretest::writeAll(fd_, coretest::frame(tranzo::typeHash(("IVorAPIConnect::" + method).c_str()), body));
}

// The timeout is passed to the header read and again to the body read, so it is not one limit for
// the whole answer. Without a connection, or when a read fails, the result is a default
// ConnectAnswer.
ConnectAnswer ConnectClient::next(int timeoutMs) {
    std::string header, body;
    if (fd_ < 0 || !coretest::readExactly(fd_, tranzo::Protocol::HEADER_SIZE, header, timeoutMs) ||
        !coretest::readExactly(fd_, wordAt(header, 8), body, timeoutMs))
        return ConnectAnswer();
    return decode(wordAt(header, 12), body);
}

// Polls with a zero timeout, so it neither waits nor consumes data. A connection closed by the
// peer also counts as ready.
bool ConnectClient::pending() const {
    pollfd ready{fd_, POLLIN, 0};
    return fd_ >= 0 && poll(&ready, 1, 0) == 1;
}

}  // namespace lum_test
