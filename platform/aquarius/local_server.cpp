#include "local_server.h"

#include <ws2tcpip.h>

#include "engine.h"
#include "http_request_head.h"
#include "objects.h"

namespace aquarius {

namespace {

// One select set holds the listener and at most this many connections.
constexpr size_t kMaxConnections = FD_SETSIZE - 1;
constexpr size_t kMaxHead = 64 * 1024;
constexpr long long kMaxBody = 1024 * 1024;
constexpr DWORD kSendTimeoutMs = 5000;
constexpr ULONGLONG kCloseGraceMs = 5000;
// A connection that sends no whole request head in this time, or whose request is not
// ended in this time, is closed, so idle connections cannot hold every place of the server.
constexpr ULONGLONG kHeadWaitMs = 10000;

}  // namespace

Holder<ServerImpl> ServerImpl::Listen(const std::string& address, int port, int backlog) {
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u_short>(port));
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return {};
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) return {};
    BOOL exclusive = TRUE;  // no other program may share the port with us
    setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    if (bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        listen(listener, backlog > 0 ? backlog : SOMAXCONN) != 0) {
        closesocket(listener);
        return {};
    }
    Holder<ServerImpl> server(new ServerImpl(listener, "http://" + address + ":" + std::to_string(port)));
    try {
        server.get()->thread_ = std::thread(&ServerImpl::Run, server.get());
    } catch (const std::system_error&) {
        return {};
    }
    return server;
}

ServerImpl::~ServerImpl() {
    Stop();
    closesocket(listener_);
}

void ServerImpl::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, connection] : connections_) closesocket(connection.socket);
    connections_.clear();
}

void ServerImpl::SendHttp500Response(int connection_id, const char* text) {
    Send(connection_id, "500 Internal Server Error", text ? text : "");
}

void ServerImpl::SendHttp404Response(int connection_id) { Send(connection_id, "404 Not Found", ""); }

void ServerImpl::Send(int connection_id, const char* status, const std::string& body) {
    const std::string response = std::string("HTTP/1.1 ") + status +
                                 "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\n\r\n" + body;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = connections_.find(connection_id);
    if (it == connections_.end() || it->second.closing) return;
    for (size_t sent = 0; sent < response.size();) {
        const int n = send(it->second.socket, response.data() + sent, static_cast<int>(response.size() - sent), 0);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
}

void ServerImpl::CloseConnection(int connection_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = connections_.find(connection_id);
    if (it == connections_.end() || it->second.closing) return;
    // What was sent still arrives; the socket goes once the peer has closed its side.
    shutdown(it->second.socket, SD_SEND);
    it->second.closing = true;
    it->second.deadline = GetTickCount64() + kCloseGraceMs;
}

void ServerImpl::Run() {
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            // While every place is taken, new connections wait in the listener's backlog.
            if (connections_.size() < kMaxConnections) FD_SET(listener_, &readable);
            for (auto& [id, connection] : connections_) FD_SET(connection.socket, &readable);
        }
        timeval wait = {0, 200 * 1000};  // how soon a stop is seen
        if (select(0, &readable, nullptr, nullptr, &wait) < 0) {
            Sleep(50);
            continue;
        }
        if (FD_ISSET(listener_, &readable)) Accept();
        std::lock_guard<std::mutex> lock(mutex_);
        const ULONGLONG now = GetTickCount64();
        for (auto it = connections_.begin(); it != connections_.end();) {
            auto current = it++;
            Connection& connection = current->second;
            const bool kept = !FD_ISSET(connection.socket, &readable) || Receive(current->first, connection);
            // A peer trickling bytes without ever finishing a head goes too.
            const ULONGLONG limit = connection.closing ? connection.deadline : connection.head_deadline;
            if (!kept || now > limit) DropConnection(current);
        }
    }
}

void ServerImpl::Accept() {
    sockaddr_in peer = {};
    int size = sizeof peer;
    SOCKET s = accept(listener_, reinterpret_cast<sockaddr*>(&peer), &size);
    if (s == INVALID_SOCKET) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const DWORD timeout = kSendTimeoutMs;  // a peer that reads nothing cannot hold a sender for ever
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    Connection& connection = connections_[++last_connection_id_];
    connection.socket = s;
    connection.peer = text;
    connection.head_deadline = GetTickCount64() + kHeadWaitMs;
}

bool ServerImpl::Receive(int id, Connection& connection) {
    char chunk[8192];
    const int n = recv(connection.socket, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    // Read and forgotten until the peer closes: the handler answers one request per
    // connection, so a peer piling requests behind the first queues nothing.
    if (connection.closing || connection.taken) return true;
    connection.received.append(chunk, static_cast<size_t>(n));
    return DispatchRequest(id, connection);
}

bool ServerImpl::DispatchRequest(int id, Connection& connection) {
    HttpRequestHead head;
    const HeadParse parse = ParseHttpRequestHead(connection.received, kMaxHead, &head);
    if (parse == HeadParse::kIncomplete) return true;
    if (parse == HeadParse::kBad || head.content_length > kMaxBody) return false;
    const size_t length = head.head_length + static_cast<size_t>(head.content_length);
    if (connection.received.size() < length) return true;
    connection.received.clear();
    connection.received.shrink_to_fit();
    connection.taken = true;
    connection.head_deadline = GetTickCount64() + kHeadWaitMs;
    const std::string url = head.target.compare(0, 1, "/") == 0 ? origin_ + head.target : head.target;
    const Holder<ServerImpl> self(this);
    const std::string peer = connection.peer;
    EngineImpl::Instance().Post([self, id, peer, url] {
        ProxyClient* client = EngineImpl::Instance().library_client();
        client->OnHttpRequest(ProxyServer(self.get()), id, peer.c_str(), ProxyRequest(new RequestImpl(url)));
    });
    return true;
}

void ServerImpl::DropConnection(std::map<int, Connection>::iterator it) {
    closesocket(it->second.socket);
    connections_.erase(it);
}

}  // namespace aquarius
