/*
 * Runs a text console over TCP on a worker thread of its own. listenOnTCP opens and binds a
 * socket, listenOnFileDescriptor hands it to the worker, and loop then waits with select for new
 * clients and command lines and sends out queued log text. A line goes through parseCommand, which
 * finds the command by its first word and lets commandGeneric choose between help, a sub-command
 * and the command's own callback. Once the worker runs, only it touches the client list and the
 * descriptor set, while log passes lines across under a mutex.
 */
#include "framework/netlib/Console.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>

#include "framework/netlib/FileUtils.h"

namespace netlib {

namespace {

const char kUnknownCommand[] = "Unknown command. Type 'help' for options\n";
const size_t kSendPiece = 512;
// A client that stops sending in the middle of a line would otherwise hold the worker in a
// blocking receive for ever, and with it every other client and stop() itself.
const int kClientReceiveTimeoutSeconds = 1;

// Takes unsigned char because std::isspace is undefined for negative values, which a plain char
// above 0x7F can have.
bool isSpace(unsigned char c)
{
    return std::isspace(c) != 0;
}

} // namespace

// ---- utilities ---------------------------------------------------------------------------

std::string Console::Utility::_prompt("> ");

std::string& Console::Utility::ltrim(std::string& s)
{
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), [](unsigned char c) { return !isSpace(c); }));
    return s;
}

std::string& Console::Utility::rtrim(std::string& s)
{
    // base() turns the reverse iterator into the forward position just after the last non-space
    // character, so the erase starts there; an all-blank string is emptied.
    s.erase(std::find_if(s.rbegin(), s.rend(), [](unsigned char c) { return !isSpace(c); }).base(), s.end());
    return s;
}

std::string& Console::Utility::trim(std::string& s)
{
    return ltrim(rtrim(s));
}

// Appends to elems without clearing it. A doubled delimiter gives an empty piece, a trailing one
// gives nothing extra and an empty string gives no piece: "a  b " split at blanks yields "a", ""
// and "b".
std::vector<std::string>& Console::Utility::split(const std::string& s, char delim, std::vector<std::string>& elems)
{
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, delim)) {
        elems.push_back(item);
    }
    return elems;
}

std::vector<std::string> Console::Utility::split(const std::string& s, char delim)
{
    std::vector<std::string> elems;
    split(s, delim, elems);
    return elems;
}

bool Console::Utility::isFloat(const std::string& myString)
{
    std::istringstream iss(myString);
    float f;
    // noskipws makes leading blanks fail, and reaching the end proves that nothing follows the
    // number: "1.5" passes, while "1.5x", " 1.5" and the empty string don't.
    iss >> std::noskipws >> f;
    return iss.eof() && !iss.fail();
}

ssize_t Console::Utility::sendToConsole(int fd, const void* buffer, size_t length, int flags)
{
    // The prompt has its own path in sendPrompt, which calls send directly because this check
    // would refuse it.
    if (length == _prompt.length() && std::memcmp(buffer, _prompt.data(), length) == 0) {
        std::fputs("bad parameter error: a buffer is the prompt string.\n", stderr);
        return 0;
    }
    if (length == 0) {
        return 0;
    }
    // Linux has no per-socket option against the broken-pipe signal: every send asks.
    const char* p = static_cast<const char*>(buffer);
    ssize_t total = 0;
    for (size_t offset = 0; offset < length; offset += kSendPiece) {
        const size_t piece = std::min(kSendPiece, length - offset);
        total += ::send(fd, p + offset, piece, flags | MSG_NOSIGNAL);
    }
    return total;
}

ssize_t Console::Utility::mydprintf(int sock, const char* format, ...)
{
    char buf[16386];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    if (n < 0) {
        return 0;
    }
    // vsnprintf returns the length the full text would have had, so n can exceed the buffer.
    // strlen counts what was kept, at most 16385 characters.
    return sendToConsole(sock, buf, std::strlen(buf));
}

void Console::Utility::sendPrompt(int fd)
{
    const std::string& prompt = _prompt;
    ::send(fd, prompt.data(), prompt.length(), MSG_NOSIGNAL);
}

void Console::Utility::setPrompt(const std::string& prompt)
{
    _prompt = prompt;
}

const std::string& Console::Utility::getPrompt()
{
    return _prompt;
}

// ---- commands ----------------------------------------------------------------------------

Console::Command::Command(std::string name_, std::string help_) : name(std::move(name_)), help(std::move(help_)) {}

Console::Command::Command(std::string name_, std::string help_, Callback callback_)
    : name(std::move(name_)), help(std::move(help_)), callback(std::move(callback_))
{
}

void Console::Command::addCallback(const Callback& callback_)
{
    callback = callback_;
}

void Console::Command::addSubCommand(const Command& subCmd)
{
    subCommands[subCmd.name] = subCmd;
}

Console::Command* Console::Command::getSubCommand(const std::string& subCmdName)
{
    // The pointer leads into the map and stays valid until that entry is erased, as std::map
    // doesn't move its nodes.
    auto it = subCommands.find(subCmdName);
    return it == subCommands.end() ? nullptr : &it->second;
}

void Console::Command::delSubCommand(const std::string& subCmdName)
{
    subCommands.erase(subCmdName);
}

void Console::Command::commandHelp(int fd, const std::string& /*args*/)
{
    if (!help.empty()) {
        Utility::mydprintf(fd, "%s\n", help.c_str());
    }
    if (!subCommands.empty()) {
        sendHelp(fd, subCommands, "");
    }
}

// Chooses by the first word of args, the text after the command name. For "show all" the key is
// "show"; text without a blank is the key as a whole. The chosen callback receives args in full,
// so a sub-command sees its own name first.
void Console::Command::commandGeneric(int fd, const std::string& args)
{
    std::string key(args);
    const auto blank = args.find(' ');
    if (blank != std::string::npos && blank > 0) {
        key = args.substr(0, blank);
    }
    // Tested before the table, so a sub-command named help or -h is never reached through here.
    if (key == "help" || key == "-h") {
        commandHelp(fd, args);
        return;
    }
    auto sub = subCommands.find(key);
    // A match ends the search even when it has no callback: the parent's callback isn't used as a
    // substitute, and sub-commands of the sub-command aren't looked at.
    if (sub != subCommands.end()) {
        if (sub->second.callback) {
            sub->second.callback(fd, args);
        }
        return;
    }
    if (callback) {
        callback(fd, args);
    }
}

// ---- console -----------------------------------------------------------------------------

Console::Console()
    : listenSocket(-1), maxSocket(-1), running(false), endThread(false), ipv6Server(false), forwardLog(false)
{
    FD_ZERO(&readSet);
}

Console::~Console()
{
    // A std::thread destroyed while joinable terminates the process, and the worker uses this
    // object's members until loop returns.
    if (worker.joinable()) {
        endThread = true;
        worker.join();
    }
}

bool Console::listenOnTCP(int port)
{
    char serv[30];
    std::snprintf(serv, sizeof(serv), "%d", port);

    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    // With a null host this flag yields wildcard addresses. The loop below keeps their port but
    // overwrites the address part before bind.
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;

    addrinfo* res = nullptr;
    const int n = ::getaddrinfo(nullptr, serv, &hints, &res);
    if (n != 0) {
        std::fprintf(stderr, "net_listen error for %s: %s", serv, ::gai_strerror(n));
        return false;
    }

    int fd = -1;
    addrinfo* chosen = nullptr;
    for (addrinfo* p = res; p != nullptr; p = p->ai_next) {
        fd = ::socket(p->ai_family, p->ai_socktype, p->ai_protocol);
        if (fd < 0) {
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        // A debug console is no service for the network: without an explicit address it
        // listens on the loopback address of the family only.
        bool addressOk = true;
        if (p->ai_family == AF_INET6) {
            const std::string address = bindAddress.empty() ? "::1" : bindAddress;
            auto* sin6 = reinterpret_cast<sockaddr_in6*>(p->ai_addr);
            // inet_pton accepts text of the requested family only, so with an IPv4 bindAddress an
            // IPv6 candidate is passed over and the search goes on to the IPv4 one.
            addressOk = ::inet_pton(AF_INET6, address.c_str(), &sin6->sin6_addr) == 1;
        } else if (p->ai_family == AF_INET) {
            const std::string address = bindAddress.empty() ? "127.0.0.1" : bindAddress;
            auto* sin = reinterpret_cast<sockaddr_in*>(p->ai_addr);
            addressOk = ::inet_pton(AF_INET, address.c_str(), &sin->sin_addr) == 1;
        }
        if (addressOk && ::bind(fd, p->ai_addr, p->ai_addrlen) == 0) {
            chosen = p;
            break;
        }
        ::close(fd);
        fd = -1;
    }

    if (fd < 0 || chosen == nullptr) {
        std::perror("net_listen");
        ::freeaddrinfo(res);
        return false;
    }

    if (::listen(fd, 50) != 0) {
        std::perror("net_listen");
        ::close(fd);
        ::freeaddrinfo(res);
        return false;
    }

    char text[INET6_ADDRSTRLEN] = {0};
    // Settled before the worker starts, because addClient picks the address length for accept from
    // it.
    if (chosen->ai_family == AF_INET6) {
        ipv6Server = true;
        auto* sin6 = reinterpret_cast<sockaddr_in6*>(chosen->ai_addr);
        if (::inet_ntop(AF_INET6, &sin6->sin6_addr, text, sizeof(text)) == nullptr) {
            std::perror("inet_ntop");
        }
    } else {
        ipv6Server = false;
        auto* sin = reinterpret_cast<sockaddr_in*>(chosen->ai_addr);
        if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof(text)) == nullptr) {
            std::perror("inet_ntop");
        }
    }

    ::freeaddrinfo(res);
    if (!listenOnFileDescriptor(fd)) {
        ::close(fd);
        return false;
    }
    return true;
}

// Returns false without closing fd, which then stays with the caller. On success the worker owns
// it and closes it when loop ends.
bool Console::listenOnFileDescriptor(int fd)
{
    if (running) {
        return false;
    }
    // The loop watches the socket with select, whose set holds descriptors below
    // FD_SETSIZE only; anything else would be written outside the set.
    if (fd < 0 || fd >= FD_SETSIZE) {
        return false;
    }
    if (worker.joinable()) {
        worker.join();
    }
    listenSocket = fd;
    // Set before the thread exists, so a second call is refused even if the worker hasn't been
    // scheduled yet.
    running = true;
    try {
        worker = std::thread(&Console::loop, this);
    } catch (const std::system_error&) {
        running = false;
        listenSocket = -1;
        return false;
    }
    return true;
}

// Called from another thread, it returns only after the worker has closed the clients and the
// listening socket.
void Console::stop()
{
    if (worker.joinable()) {
        endThread = true;
        // A command's callback runs on the worker: the loop ends once it returns, and
        // waiting for itself would end the process.
        if (worker.get_id() == std::this_thread::get_id()) {
            return;
        }
        worker.join();
    }
}

// listenOnTCP reads this, so it takes effect only when set beforehand.
void Console::setBindAddress(const std::string& address)
{
    bindAddress = address;
}

void Console::addCommand(const Command& cmd)
{
    commands[cmd.name] = cmd;
}

void Console::addSubCommand(const std::string& cmdName, const Command& subCmd)
{
    auto it = commands.find(cmdName);
    if (it != commands.end()) {
        it->second.addSubCommand(subCmd);
    }
}

void Console::addSubCommand(Command& cmd, const Command& subCmd)
{
    cmd.addSubCommand(subCmd);
}

Console::Command* Console::getCommand(const std::string& cmdName)
{
    auto it = commands.find(cmdName);
    return it == commands.end() ? nullptr : &it->second;
}

Console::Command* Console::getSubCommand(const std::string& cmdName, const std::string& subCmdName)
{
    Command* cmd = getCommand(cmdName);
    return cmd == nullptr ? nullptr : cmd->getSubCommand(subCmdName);
}

Console::Command* Console::getSubCommand(const Command& cmd, const std::string& subCmdName)
{
    auto it = cmd.subCommands.find(subCmdName);
    return it == cmd.subCommands.end() ? nullptr : const_cast<Command*>(&it->second);
}

void Console::delCommand(const std::string& cmdName)
{
    commands.erase(cmdName);
}

void Console::delSubCommand(const std::string& cmdName, const std::string& subCmdName)
{
    Command* cmd = getCommand(cmdName);
    if (cmd != nullptr) {
        cmd->delSubCommand(subCmdName);
    }
}

void Console::delSubCommand(Command& cmd, const std::string& subCmdName)
{
    cmd.delSubCommand(subCmdName);
}

void Console::log(const char* buf)
{
    // Only queues, so the calling thread never writes to a socket; loop sends the lines as they
    // are, with no newline added.
    if (forwardLog && buf != nullptr) {
        std::lock_guard<std::mutex> lock(pendingLock);
        pendingLines.emplace_back(buf);
    }
}

void Console::sendHelp(int fd, const std::map<std::string, Command>& cmds, const char* msg)
{
    Utility::sendToConsole(fd, msg, std::strlen(msg));
    for (const auto& entry : cmds) {
        const Command& cmd = entry.second;
        if (cmd.help.empty()) {
            continue;
        }
        Utility::mydprintf(fd, "\t%s", cmd.name.c_str());
        // Aligns the help texts with 8-column tabs. A 3-letter name gets three tabs and a
        // 10-letter one gets two, so both texts start 32 columns in; from 24 letters on no tab is
        // added.
        const size_t columns = cmd.name.length() / 8;
        for (size_t tab = columns; tab < 3; ++tab) {
            Utility::sendToConsole(fd, "\t", 1);
        }
        Utility::mydprintf(fd, "%s\n", cmd.help.c_str());
    }
}

void Console::printFileUtils(int fd)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    Utility::mydprintf(fd, "\nSearch Paths:\n");
    for (const auto& path : fileUtils->getSearchPaths()) {
        Utility::mydprintf(fd, "%s\n", path.c_str());
    }
    Utility::mydprintf(fd, "\nResolution Order:\n");
    for (const auto& dir : fileUtils->getSearchResolutionsOrder()) {
        Utility::mydprintf(fd, "%s\n", dir.c_str());
    }
    Utility::mydprintf(fd, "\nWritable Path:\n");
    Utility::mydprintf(fd, "%s\n", fileUtils->getWritablePath().c_str());
    Utility::mydprintf(fd, "\nFull Path Cache:\n");
    for (const auto& entry : fileUtils->getFullPathCache()) {
        Utility::mydprintf(fd, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
    }
    Utility::sendPrompt(fd);
}

void Console::printSceneGraphBoot(int fd)
{
    Utility::sendToConsole(fd, "\n", 1);
    Utility::sendPrompt(fd);
}

// ---- worker ------------------------------------------------------------------------------

void Console::loop()
{
    running = true;
    FD_ZERO(&readSet);
    FD_SET(listenSocket, &readSet);
    maxSocket = listenSocket;

    while (!endThread) {
        // select overwrites the set it is given with the ready descriptors, so it works on a copy.
        fd_set copySet = readSet;
        timeval timeout;
        timeout.tv_sec = 0;
        // Wakes the loop every 16 ms even without traffic, which bounds how long a stop request or
        // a queued log line waits while the console is idle.
        timeout.tv_usec = 16000;
        // The first argument is the highest descriptor plus one. maxSocket isn't lowered when a
        // client leaves, which only makes the checked range larger than needed.
        int nready = ::select(maxSocket + 1, &copySet, nullptr, nullptr, &timeout);
        if (nready < 0) {
            // A persistent error (a descriptor closed under us) must not turn into a spin.
            if (errno != EINTR) {
                ::usleep(16000);
            }
            continue;
        }
        if (nready > 0) {
            if (FD_ISSET(listenSocket, &copySet)) {
                addClient();
                // A client just accepted isn't in copySet and has its turn in a later round. If
                // the listener was the only ready descriptor, the rest of this round, log text
                // included, is skipped.
                if (--nready <= 0) {
                    continue;
                }
            }
            {
                // Collected first, because dropClient erases from the vector being walked here.
                std::vector<int> toRemove;
                for (int fd : clientSockets) {
                    if (!FD_ISSET(fd, &copySet)) {
                        continue;
                    }
                    int waiting = 0;
                    if (::ioctl(fd, FIONREAD, &waiting) < 0 || waiting <= 0) {
                        // Readable with nothing to read: the peer has gone. Kept, the
                        // socket would wake every select at once for ever.
                        toRemove.push_back(fd);
                    } else if (!parseCommand(fd)) {
                        toRemove.push_back(fd);
                    }
                    if (--nready <= 0) {
                        break;
                    }
                }
                for (int fd : toRemove) {
                    dropClient(fd);
                }
            }
        }

        // With the lock taken elsewhere the lines wait for a later round, so a thread in log can't
        // stall the commands.
        std::unique_lock<std::mutex> lock(pendingLock, std::try_to_lock);
        if (lock.owns_lock() && !pendingLines.empty()) {
            for (const auto& line : pendingLines) {
                for (int fd : clientSockets) {
                    Utility::sendToConsole(fd, line.c_str(), line.length());
                }
            }
            pendingLines.clear();
        }
    }

    for (int fd : clientSockets) {
        ::close(fd);
    }
    clientSockets.clear();
    FD_ZERO(&readSet);
    if (listenSocket >= 0) {
        ::close(listenSocket);
        listenSocket = -1;
    }
    // Cleared last, since listenOnFileDescriptor refuses a new socket while it is true and so
    // can't overlap this cleanup.
    running = false;
}

void Console::dropClient(int fd)
{
    // The system may give a closed descriptor's number to a later connection, so the number must
    // leave both the set and the list.
    FD_CLR(fd, &readSet);
    clientSockets.erase(std::remove(clientSockets.begin(), clientSockets.end(), fd), clientSockets.end());
    ::close(fd);
}

void Console::addClient()
{
    sockaddr_storage address;
    socklen_t length = ipv6Server ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    const int fd = ::accept(listenSocket, reinterpret_cast<sockaddr*>(&address), &length);
    if (fd < 0) {
        return;
    }
    // select cannot watch a descriptor beyond its set.
    if (fd >= FD_SETSIZE) {
        ::close(fd);
        return;
    }
    FD_SET(fd, &readSet);
    clientSockets.push_back(fd);
    maxSocket = std::max(maxSocket, fd);
    // Answers go out in several small sends (text, then prompt); without this the prompt
    // waits for the client's delayed acknowledgement.
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    Utility::sendPrompt(fd);
    timeval receiveTimeout;
    receiveTimeout.tv_sec = kClientReceiveTimeoutSeconds;
    receiveTimeout.tv_usec = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof(receiveTimeout));
}

// Reads single bytes so that whatever follows the newline stays in the socket for the next
// command. "help\n" returns 4 with the newline at buffer[4]; "status\n" fills a limit of 6 and
// leaves the newline for readline.
ssize_t Console::readBytes(int fd, char* buffer, size_t maxlen, bool* more, bool* closed)
{
    *more = false;
    *closed = false;
    size_t n = 0;
    while (n < maxlen) {
        char c;
        const ssize_t rc = ::recv(fd, &c, 1, 0);
        if (rc == 1) {
            buffer[n] = c;
            if (c == '\n') {
                return static_cast<ssize_t>(n);
            }
            ++n;
        } else if (rc == 0) {
            *closed = true;
            return 0;
        } else if (errno != EINTR) {
            // The receive timeout set in addClient also ends here, so a client that pauses too
            // long within its first bytes is dropped.
            return -1;
        }
    }
    *more = true;
    return static_cast<ssize_t>(maxlen);
}

ssize_t Console::readline(int fd, char* buffer, size_t size, bool* closed)
{
    *closed = false;
    size_t n = 0;
    // Keeps one byte for the terminator. A longer line is cut here and its remainder is read as a
    // new command.
    while (n + 1 < size) {
        char c;
        const ssize_t rc = ::recv(fd, &c, 1, 0);
        if (rc == 1) {
            buffer[n++] = c;
            if (c == '\n') {
                buffer[n] = '\0';
                return static_cast<ssize_t>(n - 1);
            }
        } else if (rc == 0) {
            *closed = true;
            buffer[n] = '\0';
            return 0;
        } else if (errno != EINTR) {
            return -1;
        }
    }
    buffer[n] = '\0';
    return static_cast<ssize_t>(n);
}

// Takes one line in two steps: six bytes through readBytes, then up to 505 more through readline,
// which with the terminator fill the 512 bytes of buf.
bool Console::parseCommand(int fd)
{
    char buf[512];
    bool more = false;
    bool closed = false;
    const ssize_t n = readBytes(fd, buf, 6, &more, &closed);
    if (n < 0 || closed) {
        return false;
    }
    if (!more) {
        buf[n] = '\0';
    } else {
        const ssize_t rest = readline(fd, buf + 6, 506, &closed);
        // A peer that leaves in the middle of a line gets the error too: a client that only
        // shut down its sending side still reads it.
        if (closed || rest < 0) {
            Utility::sendPrompt(fd);
            const char unknownError[] = "Unknown error!\n";
            Utility::sendToConsole(fd, unknownError, std::strlen(unknownError));
            return false;
        }
    }

    const std::string line(buf);
    std::vector<std::string> args = Utility::split(line, ' ');
    // A bare newline gives no words and ends here with the hint, whereas "\r\n" leaves one word
    // that trims to nothing and gets just the prompt.
    if (args.empty()) {
        Utility::sendToConsole(fd, kUnknownCommand, std::strlen(kUnknownCommand));
        Utility::sendPrompt(fd);
        return true;
    }

    std::string name = args[0];
    Utility::trim(name);
    auto it = commands.find(name);
    if (it != commands.end()) {
        std::string argsText;
        for (size_t i = 1; i < args.size(); ++i) {
            std::string piece = args[i];
            // Takes the line end off the last word: "fps on\r\n" reaches the command as "on".
            Utility::trim(piece);
            if (i > 1) {
                argsText += ' ';
            }
            argsText += piece;
        }
        // The callback may delete or replace its own command; running on a copy keeps the
        // executing function alive.
        Command copy = it->second;
        copy.commandGeneric(fd, argsText);
    } else if (line != "\r") {
        Utility::sendToConsole(fd, kUnknownCommand, std::strlen(kUnknownCommand));
    }
    Utility::sendPrompt(fd);
    return true;
}

} // namespace netlib
