/*
 * Connects to a test harness at a loopback address taken from an environment variable and
 * exchanges newline-ended JSON objects with it. Open connects, sends the hello and starts the
 * reader thread, which splits the incoming bytes into lines and passes each parsed object to the
 * handler. Send and Close share a mutex; Close stops the reader by a flag before it closes the
 * socket.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "automation_channel.h"

#include <cstdlib>

#include "loopback_address.h"

namespace {

// A line longer than this is no message of the tests; the channel gives up on it.
constexpr size_t kMaxLine = 4 * 1024 * 1024;

}  // namespace

bool AutomationChannel::Open(const char* variable, const std::string& component, Handler handler) {
    const char* text = std::getenv(variable);
    LoopbackAddress address;
    // Returns false before WSAStartup when the variable is unset, is not a loopback address, or
    // the channel is already open, so no cleanup is owed.
    if (!text || !ParseLoopbackAddress(text, &address) || socket_ != kNoSocket) return false;
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<u_short>(address.port));
    inet_pton(AF_INET, address.host.c_str(), &target.sin_addr);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        if (s != INVALID_SOCKET) closesocket(s);
        WSACleanup();
        return false;
    }
    // Set before the hello Send, which writes nothing while socket_ is still kNoSocket.
    socket_ = static_cast<std::uintptr_t>(s);
    handler_ = std::move(handler);
    Send({{"type", "hello"}, {"component", component}, {"pid", GetCurrentProcessId()}});
    try {
        reader_ = std::thread(&AutomationChannel::ReadLines, this);
    } catch (const std::system_error&) {
        Close();
        return false;
    }
    return true;
}

void AutomationChannel::Send(const nlohmann::json& message) {
    const std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard<std::mutex> lock(send_mutex_);
    // send may take only part of the line, so it loops; an error leaves the line cut short.
    for (size_t sent = 0; socket_ != kNoSocket && sent < line.size();) {
        const int n = send(static_cast<SOCKET>(socket_), line.data() + sent, static_cast<int>(line.size() - sent), 0);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
}

void AutomationChannel::Close() {
    {
        std::lock_guard<std::mutex> lock(send_mutex_);
        if (socket_ == kNoSocket) return;
    }
    // The reader checks this between its 100 ms waits, so the join returns within about one wait
    // unless a handler is still running.
    closing_ = true;
    if (reader_.joinable()) reader_.join();
    {
        std::lock_guard<std::mutex> lock(send_mutex_);
        // Closed only after the join, so the reader never reads from a closed socket.
        closesocket(static_cast<SOCKET>(socket_));
        socket_ = kNoSocket;
    }
    closing_ = false;
    WSACleanup();
}

void AutomationChannel::ReadLines() {
    std::string buffer;
    char chunk[4096];
    const SOCKET s = static_cast<SOCKET>(socket_);
    while (!closing_) {
        // Under Wine shutdown() does not wake a recv() blocked in another thread, so the
        // reader looks for the end between short waits.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval wait = {0, 100 * 1000};
        const int ready = select(0, &readable, nullptr, nullptr, &wait);
        if (ready < 0) return;
        if (ready == 0) continue;
        const int n = recv(s, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<size_t>(n));
        // Example: a buffer holding "{a}\r\n{b" yields the line "{a}" and keeps "{b" for the next
        // chunk.
        for (size_t end; (end = buffer.find('\n')) != std::string::npos;) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) HandleLine(line);
        }
        // Only an unfinished tail over 4 MiB ends the reader; the socket stays open until Close.
        if (buffer.size() > kMaxLine) {
            Send({{"type", "error"}, {"message", "line too long; channel closed"}});
            return;
        }
    }
}

void AutomationChannel::HandleLine(const std::string& line) {
    // A parse failure gives a discarded value instead of an exception, and that value fails the
    // object test.
    nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
    if (!message.is_object()) {
        Send({{"type", "error"}, {"message", "not a JSON object"}, {"line", line.substr(0, 200)}});
        return;
    }
    try {
        handler_(message);
    } catch (const std::exception& error) {
        Send({{"type", "error"}, {"message", error.what()}, {"line", line.substr(0, 200)}});
    }
}

// Example: injection {"type":"click","id":7} with result {"ok":1} gives
// {"ok":1,"type":"done","inject":"click","id":7}; a missing id becomes null.
nlohmann::json DoneReport(const nlohmann::json& injection, nlohmann::json result) {
    result["type"] = "done";
    result["inject"] = injection.value("type", "");
    result["id"] = injection.contains("id") ? injection["id"] : nlohmann::json();
    return result;
}
