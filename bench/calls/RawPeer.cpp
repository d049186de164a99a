/*
 * Runs both ends of the raw socket measures over one stream. The client sends a short command
 * naming the mode, size and count, and the serving loop then echoes or swallows exactly that many
 * messages. Both sides consume all bytes of a run, so the next command can follow on the same
 * connection.
 */
#include "bench/calls/RawPeer.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

namespace {

// One command: what to do, the message size and the message count.
struct Command {
    char mode;
    uint32_t size;
    uint32_t count;
};
const char ECHO = 'E';
const char TAKE_EACH = 'S';
const char TAKE_BULK = 'B';
// One mode byte, then size and count of 4 bytes each, packed without the struct's padding. The
// integers travel in host byte order, so both ends need the same one.
const size_t COMMAND_SIZE = 9;

bool sendCommand(RawStream& stream, char mode, size_t size, int count) {
    char bytes[COMMAND_SIZE];
    const uint32_t s = static_cast<uint32_t>(size), c = static_cast<uint32_t>(count);
    bytes[0] = mode;
    std::memcpy(bytes + 1, &s, 4);
    std::memcpy(bytes + 5, &c, 4);
    return stream.writeAll(bytes, COMMAND_SIZE);
}

bool readCommand(RawStream& stream, Command& command) {
    char bytes[COMMAND_SIZE];
    if (!stream.readAll(bytes, COMMAND_SIZE)) return false;
    command.mode = bytes[0];
    std::memcpy(&command.size, bytes + 1, 4);
    std::memcpy(&command.count, bytes + 5, 4);
    // Sizes from 1 byte to 64 MiB are accepted; anything else ends the serving loop before a
    // buffer is allocated.
    return command.size > 0 && command.size <= (64u << 20);
}

double rawPeerSeconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

void serveRawCommands(RawStream& stream) {
    Command command;
    while (readCommand(stream, command)) {
        const int count = static_cast<int>(command.count);
        if (command.mode == ECHO) {
            std::vector<char> message(command.size);
            for (int i = 0; i < count; ++i)
                if (!stream.readAll(message.data(), message.size()) || !stream.writeAll(message.data(), message.size()))
                    return;
        } else if (command.mode == TAKE_EACH || command.mode == TAKE_BULK) {
            // This byte goes out only after the last message was read, so the client times
            // delivery and not just filling socket buffers.
            const char done = 'k';
            if (!receiveMessages(stream, command.size, count, command.mode == TAKE_BULK) ||
                !stream.writeAll(&done, 1))
                return;
        } else {
            return;
        }
    }
}

double rawRoundTrip(RawStream& stream, size_t size, int iterations) {
    if (!sendCommand(stream, ECHO, size, iterations)) return -1;
    std::vector<char> out(size, 'p'), in(size);
    const int warm = iterations / 10;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) {
        // Restarts the clock after the warm-up: with 1000 iterations at i = 100, leaving 900
        // timed.
        if (i == warm) start = std::chrono::steady_clock::now();
        if (!stream.writeAll(out.data(), size) || !stream.readAll(in.data(), size)) return -1;
    }
    return rawPeerSeconds(std::chrono::steady_clock::now() - start) * 1e6 / (iterations - warm);
}

// Returns elapsed seconds, not a rate. The batched flag switches both ends together: writes of
// RAW_BATCH messages here, bulk reads at the peer.
double rawPipelined(RawStream& stream, size_t size, int count, bool batched) {
    if (!sendCommand(stream, batched ? TAKE_BULK : TAKE_EACH, size, count)) return -1;
    const auto start = std::chrono::steady_clock::now();
    char done;
    if (!sendMessages(stream, size, count, batched ? RAW_BATCH : 1) || !stream.readAll(&done, 1)) return -1;
    return rawPeerSeconds(std::chrono::steady_clock::now() - start);
}

}  // namespace bench
