// fakelim: a fake load-information daemon for tests.
//
//   fakelim --udp PORT --tcp PORT --script FILE --log FILE [--addr ADDRESS]
//
// Listens on ADDRESS (127.0.0.1 unless given; any loopback address, so that
// several fakes share one port) for datagram requests (--udp) and stream
// connections (--tcp; any number of requests per connection), both optional. Each
// request is a normal (16-byte) message header of four big-endian words
// (opCode << 16 | refCode, version << 24, body length, flags) and an XDR
// body; strict headers are not spoken.
//
// Log: after binding it appends "ready udp=<port> tcp=<port>"; then one line
// per request, before it answers:
//   <udp|tcp> op=<opcode> ref=<refCode> version=<v> flags=<f> length=<n> body=<hex of the body>
// stream requests end with " conn=<n>", the connection's number from 1; a
// connection that ends logs "closed conn=<n>".
//
// Script: read again at every request, so a test may rewrite it. Blank
// lines and lines starting with "#" are skipped. One reply per line:
//   <opcode> <reply code> <header version> <item> ...
// Lines of the same opcode answer its requests in turn; the last one keeps
// answering. An opcode without a line, or whose line reads
// "<opcode> silent", is not answered. The reply's header carries the reply
// code as opCode, the request's refCode and the given version; the items
// make its body:
//   i:<n>     32-bit signed int (decimal or 0x hex)
//   u:<n>     32-bit unsigned int
//   f:<x>     float, as its IEEE-754 bits in one word
//   s:<text>  counted string (length, bytes, zero padding); %XX in the text
//             is the byte of hex XX, so "s:%20" is one blank and "s:" empty
//   o:<hex>   counted bytes (length, bytes, padding)
//   x:<hex>   raw bytes as they are
//   [ ... ]   a section: a length word that counts itself and the items
// and these, which add no bytes but change how a datagram is answered:
//   @delay:<ms>      wait before answering
//   @wrongref:<c>    first send a copy with reply code c and another refCode
//   @forged:<c>      first send a copy with reply code c and the right
//                    refCode from another socket of the same address
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string address = "127.0.0.1";
    int udpPort = 0;
    int tcpPort = 0;
    std::string script;
    std::string log;
};

typedef std::vector<unsigned char> Bytes;

std::map<int, int> g_answered;  // requests answered per opcode

void putWord(Bytes& out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(word >> shift));
}

uint32_t getWord(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
           static_cast<uint32_t>(in[2]) << 8 | in[3];
}

void pad(Bytes& out) {
    while (out.size() % 4) out.push_back(0);
}

Bytes fromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string toHex(const unsigned char* data, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoul(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// How a datagram reply goes out besides its message.
struct Extras {
    int delayMs = 0;
    int wrongRefCode = -1;
    int forgedCode = -1;
};

// The body made of a line's items; false on an item it does not know.
bool buildBody(std::istringstream& items, Bytes& out, Extras& extras) {
    std::vector<size_t> sections;
    std::string item;
    while (items >> item) {
        if (item == "[") {
            sections.push_back(out.size());
            putWord(out, 0);
            continue;
        }
        if (item == "]") {
            if (sections.empty()) return false;
            const size_t start = sections.back();
            sections.pop_back();
            const uint32_t length = static_cast<uint32_t>(out.size() - start);
            for (int i = 0; i < 4; ++i) out[start + i] = static_cast<unsigned char>(length >> (24 - 8 * i));
            continue;
        }
        if (item[0] == '@') {
            const std::string::size_type colon = item.find(':');
            if (colon == std::string::npos) return false;
            const std::string name = item.substr(1, colon - 1);
            const int value = std::atoi(item.c_str() + colon + 1);
            if (name == "delay") extras.delayMs = value;
            else if (name == "wrongref") extras.wrongRefCode = value;
            else if (name == "forged") extras.forgedCode = value;
            else return false;
            continue;
        }
        if (item.size() < 2 || item[1] != ':') return false;
        const std::string value = item.substr(2);
        switch (item[0]) {
        case 'i':
            putWord(out, static_cast<uint32_t>(static_cast<int32_t>(std::stol(value, nullptr, 0))));
            break;
        case 'u':
            putWord(out, static_cast<uint32_t>(std::stoul(value, nullptr, 0)));
            break;
        case 'f': {
            const float number = std::stof(value);
            uint32_t bits = 0;
            std::memcpy(&bits, &number, sizeof(bits));
            putWord(out, bits);
            break;
        }
        case 's': {
            const std::string text = percentDecoded(value);
            putWord(out, static_cast<uint32_t>(text.size()));
            out.insert(out.end(), text.begin(), text.end());
            pad(out);
            break;
        }
        case 'o': {
            const Bytes bytes = fromHex(value);
            putWord(out, static_cast<uint32_t>(bytes.size()));
            out.insert(out.end(), bytes.begin(), bytes.end());
            pad(out);
            break;
        }
        case 'x': {
            const Bytes bytes = fromHex(value);
            out.insert(out.end(), bytes.begin(), bytes.end());
            break;
        }
        default:
            return false;
        }
    }
    return sections.empty();
}

// The reply message for a request, or false when it is not answered.
bool replyFor(const Options& options, int opCode, uint32_t refCode, Bytes& message, Extras& extras) {
    std::ifstream in(options.script);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        if (std::atoi(first.c_str()) == opCode && std::to_string(opCode) == first) lines.push_back(line);
    }
    if (lines.empty()) return false;
    int& answered = g_answered[opCode];
    const std::string& chosen = lines[static_cast<size_t>(answered) < lines.size() ? answered : lines.size() - 1];
    ++answered;
    std::istringstream words(chosen);
    std::string op, code;
    words >> op >> code;
    if (code == "silent") return false;
    int version = 19;
    words >> version;
    Bytes body;
    if (!buildBody(words, body, extras)) {
        std::fprintf(stderr, "fakelim: bad script line: %s\n", chosen.c_str());
        return false;
    }
    message.clear();
    putWord(message, static_cast<uint32_t>(std::stol(code)) << 16 | (refCode & 0xffff));
    putWord(message, static_cast<uint32_t>(version & 0xff) << 24);
    putWord(message, static_cast<uint32_t>(body.size()));
    putWord(message, 0);
    message.insert(message.end(), body.begin(), body.end());
    return true;
}

void logLine(const Options& options, const std::string& text) {
    FILE* out = std::fopen(options.log.c_str(), "a");
    if (!out) return;
    std::fprintf(out, "%s\n", text.c_str());
    std::fclose(out);
}

// Logs one whole request and gives its reply; false when it is not answered.
bool handle(const Options& options, const char* transport, const unsigned char* data, size_t length, Bytes& reply,
            Extras& extras, int connection = 0) {
    if (length < 16) return false;
    const uint32_t word0 = getWord(data);
    const int opCode = static_cast<int16_t>(word0 >> 16);
    const uint32_t refCode = word0 & 0xffff;
    const uint32_t bodyLength = getWord(data + 8);
    const size_t shown = bodyLength <= length - 16 ? bodyLength : length - 16;
    std::ostringstream line;
    line << transport << " op=" << opCode << " ref=" << refCode << " version=" << (getWord(data + 4) >> 24)
         << " flags=" << getWord(data + 12) << " length=" << bodyLength << " body=" << toHex(data + 16, shown);
    if (connection) line << " conn=" << connection;
    logLine(options, line.str());
    return replyFor(options, opCode, refCode, reply, extras);
}

bool readAll(int fd, unsigned char* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t got = read(fd, buffer + done, length - done);
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const Bytes& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t sent = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

// One request on a stream connection; false when the connection ends.
bool serveStream(const Options& options, int fd, int connection) {
    unsigned char header[16];
    if (!readAll(fd, header, sizeof(header))) return false;
    const uint32_t length = getWord(header + 8);
    if (length > 64 * 1024 * 1024) return false;
    Bytes message(header, header + sizeof(header));
    message.resize(sizeof(header) + length);
    if (length && !readAll(fd, message.data() + sizeof(header), length)) return false;
    Bytes reply;
    Extras extras;
    if (handle(options, "tcp", message.data(), message.size(), reply, extras, connection)) {
        if (extras.delayMs > 0) usleep(static_cast<useconds_t>(extras.delayMs) * 1000);
        return writeAll(fd, reply);
    }
    return true;
}

sockaddr_in addressOf(const Options& options, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, options.address.c_str(), &address.sin_addr);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Sends a datagram reply with its extras: the copies first, then the reply.
void answerDatagram(const Options& options, int udp, const Bytes& reply, const Extras& extras, const sockaddr_in& to) {
    const sockaddr* peer = reinterpret_cast<const sockaddr*>(&to);
    if (extras.delayMs > 0) usleep(static_cast<useconds_t>(extras.delayMs) * 1000);
    auto withCode = [&](int code, uint32_t refDelta) {
        Bytes copy = reply;
        const uint32_t word0 = static_cast<uint32_t>(code) << 16 | ((getWord(reply.data()) + refDelta) & 0xffff);
        for (int i = 0; i < 4; ++i) copy[i] = static_cast<unsigned char>(word0 >> (24 - 8 * i));
        return copy;
    };
    if (extras.wrongRefCode >= 0) {
        const Bytes copy = withCode(extras.wrongRefCode, 1);
        sendto(udp, copy.data(), copy.size(), 0, peer, sizeof(to));
    }
    if (extras.forgedCode >= 0) {
        const int other = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in local = addressOf(options, 0);
        if (other >= 0 && bind(other, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0) {
            const Bytes copy = withCode(extras.forgedCode, 0);
            sendto(other, copy.data(), copy.size(), 0, peer, sizeof(to));
        }
        if (other >= 0) close(other);
    }
    sendto(udp, reply.data(), reply.size(), 0, peer, sizeof(to));
}

int listener(const Options& options, int type, int port) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    const sockaddr_in address = addressOf(options, port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return -1;
    if (type == SOCK_STREAM && listen(fd, 16) != 0) return -1;
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--udp") options.udpPort = std::atoi(argv[i + 1]);
        else if (name == "--tcp") options.tcpPort = std::atoi(argv[i + 1]);
        else if (name == "--script") options.script = argv[i + 1];
        else if (name == "--log") options.log = argv[i + 1];
        else if (name == "--addr") options.address = argv[i + 1];
    }
    if (options.script.empty() || options.log.empty() || (!options.udpPort && !options.tcpPort)) {
        std::fprintf(stderr, "usage: fakelim --udp PORT --tcp PORT --script FILE --log FILE\n");
        return 1;
    }
    const int udp = options.udpPort ? listener(options, SOCK_DGRAM, options.udpPort) : -1;
    const int tcp = options.tcpPort ? listener(options, SOCK_STREAM, options.tcpPort) : -1;
    if ((options.udpPort && udp < 0) || (options.tcpPort && tcp < 0)) {
        std::fprintf(stderr, "fakelim: cannot listen: %s\n", std::strerror(errno));
        return 1;
    }
    logLine(options, "ready udp=" + std::to_string(options.udpPort) + " tcp=" + std::to_string(options.tcpPort));
    std::vector<int> connections;
    std::map<int, int> numbers;  // connection number per descriptor
    int nextNumber = 0;
    std::vector<unsigned char> datagram(65536);
    for (;;) {
        std::vector<pollfd> waits;
        if (udp >= 0) waits.push_back({udp, POLLIN, 0});
        if (tcp >= 0) waits.push_back({tcp, POLLIN, 0});
        for (int fd : connections) waits.push_back({fd, POLLIN, 0});
        if (poll(waits.data(), waits.size(), -1) < 0) continue;
        std::vector<int> kept;
        for (const pollfd& wait : waits) {
            const bool ready = (wait.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            if (wait.fd == udp) {
                if (!ready) continue;
                sockaddr_in from{};
                socklen_t fromLength = sizeof(from);
                const ssize_t got = recvfrom(udp, datagram.data(), datagram.size(), 0,
                                             reinterpret_cast<sockaddr*>(&from), &fromLength);
                Bytes reply;
                Extras extras;
                if (got > 0 && fromLength == sizeof(from) &&
                    handle(options, "udp", datagram.data(), static_cast<size_t>(got), reply, extras))
                    answerDatagram(options, udp, reply, extras, from);
            } else if (wait.fd == tcp) {
                if (!ready) continue;
                const int fd = accept4(tcp, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    kept.push_back(fd);
                    numbers[fd] = ++nextNumber;
                }
            } else if (!ready || serveStream(options, wait.fd, numbers[wait.fd])) {
                kept.push_back(wait.fd);
            } else {
                logLine(options, "closed conn=" + std::to_string(numbers[wait.fd]));
                numbers.erase(wait.fd);
                close(wait.fd);
            }
        }
        connections = kept;
    }
}
