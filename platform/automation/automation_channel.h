// The tests' line into a stand-in component. When an environment variable names a
// loopback address ("127.0.0.1:port"), the component connects there and both sides
// exchange one JSON object per line (UTF-8, "\n"-terminated). Without the variable, or
// with any other address in it, no socket is ever opened.
//
// The component speaks first: {"type":"hello","component":NAME,"pid":N}. A line that is
// not a JSON object is answered with {"type":"error","message":TEXT}.
#pragma once
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class AutomationChannel {
public:
    using Handler = std::function<void(const nlohmann::json& message)>;

    AutomationChannel() = default;
    AutomationChannel(const AutomationChannel&) = delete;
    AutomationChannel& operator=(const AutomationChannel&) = delete;
    ~AutomationChannel() { Close(); }

    // Connects when the variable names a loopback address; each object that arrives goes
    // to the handler on the channel's own reader thread. False when not connected.
    bool Open(const char* variable, const std::string& component, Handler handler);
    // One object as one line; texts that are not UTF-8 have their bad bytes replaced.
    // Nothing when the channel is not open.
    void Send(const nlohmann::json& message);
    // Ends the connection and waits for the reader thread (not from a handler).
    void Close();

private:
    void ReadLines();
    void HandleLine(const std::string& line);

    std::mutex send_mutex_;
    std::atomic<bool> closing_{false};
    std::uintptr_t socket_ = kNoSocket;  // a SOCKET; kept out of this header
    static constexpr std::uintptr_t kNoSocket = ~std::uintptr_t{0};
    std::thread reader_;
    Handler handler_;
};

// The report that an injection was handled: {"type":"done","inject":KIND,"id":ID} with
// the result's fields.
nlohmann::json DoneReport(const nlohmann::json& injection, nlohmann::json result);
