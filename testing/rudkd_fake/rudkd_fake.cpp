// A scriptable fake of the orchestration kernel daemon, for the tests of the
// orchestration client. It listens on one address and port, prints
// "port <n>" on standard output once it listens, serves each connection on
// a thread of its own, and appends every message it receives (header and
// body) as one hexadecimal line to the log file.
//
//   rudkd_fake --script FILE --log FILE [--address A] [--port P]
//              [--tls CERT KEY] [--plugin PATH --plugin-conf TEXT]
//
// The script is read again for every message received. One rule a line,
// "#" starts a comment:
//
//   <opcode> <action> [key=value ...]
//
// actions:  reply   answer with opcode + 1 (or replyop=N)
//           error   answer 110 with status=N
//           silent  answer nothing
//           drop    close the connection without an answer
//           auth    answer a token request with the security plug-in's
//                   server side (the plug-in of --plugin, loaded through
//                   libguard with --plugin-conf, e.g. a users folder)
// keys:     status=N   word 4 of the answer (default 0)
//           body=HEX   the answer's body (default none)
//           version=N  word 0 of the answer (default 5)
//           length=N   the announced body length (default the body's)
//           delay=MS   wait before answering
//           times=N    the rule serves N messages, then the next rule of
//                      the opcode applies
//           before=OP:HEX, after=OP:HEX   send a message of opcode OP with
//                      that body before or after the answer (repeatable)
//
// The first rule of the opcode that still has uses applies. Without one a
// request of opcode n gets a header-only answer n + 1 with status 0 (so the
// keep-alive probe 106 gets 107 unless a rule says otherwise).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/HexText.h"
#include "testing/rudkd_fake/rudkd_fake_auth.h"

namespace {

std::string g_scriptPath, g_logPath, g_pluginPath, g_pluginConf;
SSL_CTX* g_tls = nullptr;
std::mutex g_mutex;                  // the use counters and the log
std::map<std::string, int> g_used;   // rule key -> messages served

struct Rule {
    std::string key;  // line number and text: the counter's name
    int opCode = 0;
    std::string action;
    int status = 0;
    std::string body;
    int version = 5;
    long length = -1;
    int delayMs = 0;
    int times = -1;
    int replyOp = -1;
    std::vector<std::pair<int, std::string>> before, after;
};

std::pair<int, std::string> message(const std::string& value) {
    const size_t colon = value.find(':');
    return {std::stoi(value.substr(0, colon)), colon == std::string::npos ? "" : testing_util::bytesOfHex(value.substr(colon + 1))};
}

std::vector<Rule> readScript() {
    std::vector<Rule> rules;
    std::ifstream in(g_scriptPath);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.find('#') != std::string::npos) line.erase(line.find('#'));
        std::istringstream words(line);
        Rule rule;
        if (!(words >> rule.opCode >> rule.action)) continue;
        rule.key = std::to_string(number) + ":" + line;
        std::string word;
        // A value that is no number or hexadecimal text is ignored.
        while (words >> word) try {
            const size_t equals = word.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
            if (key == "status") rule.status = std::stoi(value);
            else if (key == "body") rule.body = testing_util::bytesOfHex(value);
            else if (key == "version") rule.version = std::stoi(value);
            else if (key == "length") rule.length = std::stol(value);
            else if (key == "delay") rule.delayMs = std::stoi(value);
            else if (key == "times") rule.times = std::stoi(value);
            else if (key == "replyop") rule.replyOp = std::stoi(value);
            else if (key == "before") rule.before.push_back(message(value));
            else if (key == "after") rule.after.push_back(message(value));
        } catch (const std::exception&) {
        }
        rules.push_back(rule);
    }
    return rules;
}

// The rule for an opcode, its use counted; the default when none applies.
Rule ruleFor(int opCode) {
    const std::vector<Rule> rules = readScript();
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Rule& rule : rules) {
        if (rule.opCode != opCode) continue;
        int& used = g_used[rule.key];
        if (rule.times >= 0 && used >= rule.times) continue;
        ++used;
        return rule;
    }
    Rule fallback;
    fallback.opCode = opCode;
    fallback.action = "reply";
    return fallback;
}

void logMessage(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::ofstream out(g_logPath, std::ios::app);
    out << testing_util::hexOf(bytes) << "\n";
}

struct Connection {
    int sock;
    SSL* ssl = nullptr;

    bool readAll(char* data, size_t length) {
        size_t done = 0;
        while (done < length) {
            const long got = ssl ? SSL_read(ssl, data + done, static_cast<int>(length - done))
                                 : ::recv(sock, data + done, length - done, 0);
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }
    bool writeAll(const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            const long sent = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                                  : ::send(sock, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            done += static_cast<size_t>(sent);
        }
        return true;
    }
};

void putWord(std::string& out, int32_t value) {
    const uint32_t network = htonl(static_cast<uint32_t>(value));
    out.append(reinterpret_cast<const char*>(&network), 4);
}

std::string frame(int version, int opCode, long length, int status, const std::string& body) {
    std::string out;
    putWord(out, version);
    putWord(out, opCode);
    putWord(out, static_cast<int32_t>(length < 0 ? static_cast<long>(body.size()) : length));
    putWord(out, 0);
    putWord(out, status);
    putWord(out, 0);
    putWord(out, 0);
    return out + body;
}

int32_t word(const char* data, int index) {
    uint32_t network;
    std::memcpy(&network, data + 4 * index, 4);
    return static_cast<int32_t>(ntohl(network));
}

void serve(int sock) {
    Connection connection{sock};
    if (g_tls) {
        connection.ssl = SSL_new(g_tls);
        SSL_set_fd(connection.ssl, sock);
        if (SSL_accept(connection.ssl) != 1) {
            SSL_free(connection.ssl);
            ::close(sock);
            return;
        }
    }
    FakeAuth auth(g_pluginPath, g_pluginConf);
    for (;;) {
        char header[28];
        if (!connection.readAll(header, sizeof(header))) break;
        const int opCode = word(header, 1);
        const int32_t length = word(header, 2);
        if (length < 0 || length > (64 << 20)) break;
        std::string body(static_cast<size_t>(length), '\0');
        if (length > 0 && !connection.readAll(&body[0], body.size())) break;
        logMessage(std::string(header, sizeof(header)) + body);

        const Rule rule = ruleFor(opCode);
        if (rule.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
        if (rule.action == "drop") break;
        if (rule.action == "silent") continue;
        bool ok = true;
        for (const auto& event : rule.before) ok = ok && connection.writeAll(frame(5, event.first, -1, 0, event.second));
        const int replyOp = rule.replyOp >= 0 ? rule.replyOp : opCode + 1;
        if (rule.action == "error") {
            ok = ok && connection.writeAll(frame(rule.version, 110, rule.length, rule.status, rule.body));
        } else if (rule.action == "auth") {
            std::string token;
            const int status = auth.answer(body, &token);
            ok = ok && connection.writeAll(frame(rule.version, replyOp, -1, status, token));
        } else {
            ok = ok && connection.writeAll(frame(rule.version, replyOp, rule.length, rule.status, rule.body));
        }
        for (const auto& event : rule.after) ok = ok && connection.writeAll(frame(5, event.first, -1, 0, event.second));
        if (!ok) break;
    }
    if (connection.ssl) SSL_free(connection.ssl);
    ::close(sock);
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    std::string address = "127.0.0.1", cert, key;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (option == "--script") g_scriptPath = next();
        else if (option == "--log") g_logPath = next();
        else if (option == "--address") address = next();
        else if (option == "--port") port = std::stoi(next());
        else if (option == "--plugin") g_pluginPath = next();
        else if (option == "--plugin-conf") g_pluginConf = next();
        else if (option == "--tls") {
            cert = next();
            key = next();
        }
    }
    if (!cert.empty()) {
        g_tls = SSL_CTX_new(TLS_server_method());
        if (!g_tls || SSL_CTX_use_certificate_file(g_tls, cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(g_tls, key.c_str(), SSL_FILETYPE_PEM) != 1) {
            std::fprintf(stderr, "rudkd_fake: cannot load %s\n", cert.c_str());
            return 2;
        }
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0 || ::listen(listener, 16) != 0) {
        std::perror("rudkd_fake: listen");
        return 2;
    }
    socklen_t size = sizeof(bound);
    getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
    std::printf("port %d\n", ntohs(bound.sin_port));
    std::fflush(stdout);
    for (;;) {
        const int sock = ::accept(listener, nullptr, nullptr);
        if (sock < 0) continue;
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        std::thread(serve, sock).detach();
    }
}
