/*
 * Owns at most one WebSocket and mirrors its open state. init replaces the socket and starts a new
 * connection, onOpen and onClose set and clear the flag, and closeSocket or the destructor deletes
 * the socket. Messages, errors and updates are accepted and ignored.
 */
#include "framework/netlib/SocketClient.h"

#include <new>
#include <string>

#include "framework/netlib/StringUtils.h"

namespace netlib {

SocketClient::SocketClient() : _socket(nullptr), _connected(false) {}

SocketClient::~SocketClient()
{
    delete _socket;
    _socket = nullptr;
}

void SocketClient::init(const char* host, const char* port)
{
    delete _socket;
    _socket = new (std::nothrow) network::WebSocket();
    if (_socket != nullptr) {
        const std::string url = StringUtils::format("%s:%s", host != nullptr ? host : "", port != nullptr ? port : "");
        if (!_socket->init(*this, url, nullptr, "")) {
            delete _socket;
            _socket = nullptr;
        }
    }
    _connected = false;
}

void SocketClient::init(const char* /*address*/) {}

void SocketClient::closeSocket()
{
    _connected = false;
    delete _socket;
    _socket = nullptr;
}

// Tests that a socket exists, not _connected; after a failed init the pointer is null and the data
// is dropped.
void SocketClient::_send(const void* data, uint32_t len)
{
    if (_socket != nullptr) {
        _socket->send(static_cast<const unsigned char*>(data), len);
    }
}

void SocketClient::onOpen(network::WebSocket* /*ws*/)
{
    _connected = true;
}

void SocketClient::onMessage(network::WebSocket* /*ws*/, const network::WebSocket::Data& /*data*/) {}

void SocketClient::onClose(network::WebSocket* /*ws*/)
{
    _connected = false;
}

void SocketClient::onError(network::WebSocket* /*ws*/, const network::WebSocket::ErrorCode& /*error*/) {}

void SocketClient::onUpdate(float /*dt*/) {}

} // namespace netlib
