#pragma once
// The network manager's holder of one WebSocket connection and its delegate: opens a
// connection to a host and port, remembers whether it is open, sends binary messages.
#include <cstdint>

#include "framework/netlib/WebSocket.h"

namespace netlib {

class SocketClient : public network::WebSocket::Delegate {
public:
    SocketClient();
    ~SocketClient() override;

    // host may carry a scheme ("wss://host"); without one the connection is plain.
    void init(const char* host, const char* port);
    void init(const char* address);

    void closeSocket();
    // One binary message; ignored unless the connection is open.
    void _send(const void* data, uint32_t len);

    void onOpen(network::WebSocket* ws) override;
    void onMessage(network::WebSocket* ws, const network::WebSocket::Data& data) override;
    void onClose(network::WebSocket* ws) override;
    void onError(network::WebSocket* ws, const network::WebSocket::ErrorCode& error) override;

    void onUpdate(float dt);

    bool isConnected() const { return _connected; }
    network::WebSocket* getSocket() const { return _socket; }

private:
    network::WebSocket* _socket;
    bool _connected;
};

} // namespace netlib
