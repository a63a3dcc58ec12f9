// The local HTTP server of ProxyBase::CreateServer: a real TCP server whose connections
// each hand their first complete request to the library client's OnHttpRequest on the
// callback thread; what a connection sends after it is read and dropped.
#pragma once
#include <winsock2.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "ref_counted.h"

namespace aquarius {

class ServerImpl final : public RefCounted<Server> {
public:
    // Listening on the dotted IPv4 address; empty when it cannot be taken.
    static Holder<ServerImpl> Listen(const std::string& address, int port, int backlog);
    ~ServerImpl() override;

    void SendHttp500Response(int connection_id, const char* text) override;
    void SendHttp404Response(int connection_id) override;
    void CloseConnection(int connection_id) override;
    // Ends the server thread and every connection.
    void Stop();

private:
    struct Connection {
        SOCKET socket = INVALID_SOCKET;
        std::string peer;
        std::string received;
        bool closing = false;     // our side is shut; reading on until the peer closes
        bool taken = false;       // its one request went to the handler; later bytes are dropped
        ULONGLONG deadline = 0;   // when a closing connection is dropped all the same
        // When a connection is dropped that has sent no whole request head yet, or whose
        // request the handler has neither answered with a close nor ended.
        ULONGLONG head_deadline = 0;
    };

    ServerImpl(SOCKET listener, std::string origin) : listener_(listener), origin_(std::move(origin)) {}
    // The status line's status ("404 Not Found") and the body, on an open connection.
    void Send(int connection_id, const char* status, const std::string& body);
    void Run();
    void Accept();
    // False when the connection is to be dropped.
    bool Receive(int id, Connection& connection);
    bool DispatchRequest(int id, Connection& connection);
    void DropConnection(std::map<int, Connection>::iterator it);

    const SOCKET listener_;
    const std::string origin_;  // "http://address:port"
    std::mutex mutex_;
    std::map<int, Connection> connections_;
    int last_connection_id_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace aquarius
