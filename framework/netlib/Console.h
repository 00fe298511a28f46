#pragma once
// A small line-oriented TCP debug console: any number of clients, one command line at a
// time from each, looked up in a table of named commands with sub-commands and help texts.
// Its worker thread runs a select loop; command callbacks run on that thread.
#include <sys/select.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/netlib/Ref.h"

namespace netlib {

class Console : public Ref {
public:
    class Utility {
    public:
        static std::string& ltrim(std::string& s);
        static std::string& rtrim(std::string& s);
        static std::string& trim(std::string& s);

        static std::vector<std::string>& split(const std::string& s, char delim, std::vector<std::string>& elems);
        static std::vector<std::string> split(const std::string& s, char delim);

        static bool isFloat(const std::string& myString);

        // Sends in pieces of at most 512 bytes; refuses a buffer that is the prompt itself.
        static ssize_t sendToConsole(int fd, const void* buffer, size_t length, int flags = 0);
        static ssize_t mydprintf(int sock, const char* format, ...) __attribute__((format(printf, 2, 3)));
        static void sendPrompt(int fd);
        static void setPrompt(const std::string& prompt);
        static const std::string& getPrompt();

    private:
        friend class Console;
        static std::string _prompt;
    };

    struct Command {
        using Callback = std::function<void(int fd, const std::string& args)>;

        Command() = default;
        Command(std::string name_, std::string help_);
        Command(std::string name_, std::string help_, Callback callback_);

        void addCallback(const Callback& callback_);
        void addSubCommand(const Command& subCmd);
        Command* getSubCommand(const std::string& subCmdName);
        void delSubCommand(const std::string& subCmdName);

        void commandHelp(int fd, const std::string& args);
        void commandGeneric(int fd, const std::string& args);

        std::string name;
        std::string help;
        Callback callback;
        std::map<std::string, Command> subCommands;
    };

    Console();
    ~Console() override;

    bool listenOnTCP(int port);
    bool listenOnFileDescriptor(int fd);
    void stop();

    // A numeric address; empty binds to the loopback address of each family.
    void setBindAddress(const std::string& address);
    bool isIpv6Server() const { return ipv6Server; }

    void addCommand(const Command& cmd);
    void addSubCommand(const std::string& cmdName, const Command& subCmd);
    void addSubCommand(Command& cmd, const Command& subCmd);
    Command* getCommand(const std::string& cmdName);
    Command* getSubCommand(const std::string& cmdName, const std::string& subCmdName);
    Command* getSubCommand(const Command& cmd, const std::string& subCmdName);
    void delCommand(const std::string& cmdName);
    void delSubCommand(const std::string& cmdName, const std::string& subCmdName);
    void delSubCommand(Command& cmd, const std::string& subCmdName);

    // Queues a copy for the clients when log forwarding is on.
    void log(const char* buf);

    static void sendHelp(int fd, const std::map<std::string, Command>& commands, const char* msg);

    void printFileUtils(int fd);
    void printSceneGraphBoot(int fd);

    bool isRunning() const { return running; }

private:
    void loop();
    void addClient();
    // True keeps the client.
    bool parseCommand(int fd);
    // Forgets a client and closes its socket.
    void dropClient(int fd);
    // Byte by byte up to a newline (kept) or the limit. The position of the newline with
    // *more false, or the limit with *more true; 0 when the peer closed before a newline
    // (*closed set), -1 on another receive error.
    ssize_t readBytes(int fd, char* buffer, size_t maxlen, bool* more, bool* closed);
    // Up to a newline or size - 1 bytes, then a terminator; the count before the newline,
    // 0 with *closed set when the peer closed, -1 on another receive error.
    ssize_t readline(int fd, char* buffer, size_t size, bool* closed);

    int listenSocket;
    int maxSocket;
    std::vector<int> clientSockets;
    std::thread worker;
    fd_set readSet;
    std::atomic<bool> running;
    std::atomic<bool> endThread;
    bool ipv6Server;
    std::map<std::string, Command> commands;
    bool forwardLog;
    std::mutex pendingLock;
    std::vector<std::string> pendingLines;
    std::string bindAddress;
};

} // namespace netlib
