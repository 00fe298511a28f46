/*
 * Checks a text console that serves TCP clients: it sends the prompt "> ", reads a line, runs the
 * matching command and prompts again. The static helpers are tested on a local socket pair without
 * a server. The server tests start a console on a loopback port and play the client, reading up to
 * the next prompt so that an answer is complete before the recorded calls are compared. Further
 * tests cover clients that leave or stall, the address listened on, and stopping, also from within
 * a command.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/netlib/Console.h"
#include "platform/foundation/Paths.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"

using netlib::Console;
using Utility = netlib::Console::Utility;

namespace {

// The answer to a line whose command is not registered. It does not include the prompt, which the
// expectations add.
const char kUnknown[] = "Unknown command. Type 'help' for options\n";

// Both ends of a local stream, for the functions that write to a client socket.
struct SocketPair {
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
    ~SocketPair()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    std::string drain()
    {
        std::string text;
        char buf[4096];
        for (;;) {
            // MSG_DONTWAIT makes an empty socket return at once instead of blocking, so an empty
            // result means that nothing has arrived so far.
            const ssize_t n = ::recv(fds[1], buf, sizeof(buf), MSG_DONTWAIT);
            if (n <= 0) {
                break;
            }
            text.append(buf, static_cast<size_t>(n));
        }
        return text;
    }
    int fds[2] = {-1, -1};
};

// A listening state as /proc shows it: the local address of the socket on a port.
std::string listeningAddressOf(int port)
{
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char wanted[16];
    // The table writes an address as eight hex digits, a colon and the port as four hex digits, so
    // port 8080 is looked for as ":1F90".
    std::snprintf(wanted, sizeof(wanted), ":%04X", port);
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot;
        std::string local;
        std::string remote;
        std::string state;
        fields >> slot >> local >> remote >> state;
        // 0A is the listening state. The size check keeps the substr calls within bounds, and the
        // table's header line fails the state comparison.
        if (state == "0A" && local.size() > 9 && local.substr(8) == wanted) {
            return local.substr(0, 8);
        }
    }
    return std::string();
}

// Runs a console with two commands: echo, which records and sends back its arguments and has a
// sub-command, and quiet, which has neither help text nor a callback.
class ConsoleServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        console = new Console();
        Console::Command echo("echo", "repeats its arguments", [this](int fd, const std::string& args) {
            record("echo:" + args);
            Utility::mydprintf(fd, "[%s]\n", args.c_str());
        });
        Console::Command sub("sub", "the sub-command", [this](int, const std::string& args) { record("sub:" + args); });
        // Added before echo itself is registered, so the command enters the console's table
        // complete with its sub-command.
        echo.addSubCommand(sub);
        console->addCommand(echo);
        console->addCommand(Console::Command("quiet", "", nullptr));
        port = zvtest::unusedLoopbackPort();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // listening console.
        ASSERT_GT(port, 0);
        ASSERT_TRUE(console->listenOnTCP(port));
    }
    // The callbacks hold a pointer to this fixture, so the console is released before the list of
    // calls and its mutex are destroyed.
    void TearDown() override { console->release(); }

    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        calls.push_back(call);
    }
    // Swaps the list out under the lock, so a caller sees just the calls made since the last take.
    std::vector<std::string> takeCalls()
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    // A connected client that has read its first prompt.
    int client()
    {
        const int fd = zvtest::connectLoopback(port);
        EXPECT_GE(fd, 0);
        // Consuming the greeting here lets later reads up to a prompt return the answer to a
        // command.
        EXPECT_EQ(zvtest::readUntil(fd, "> "), "> ");
        return fd;
    }
    // Sends a line and returns the answer with its closing prompt. That prompt follows the
    // command, so the calls it recorded can be taken right away.
    static std::string ask(int fd, const std::string& line)
    {
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        return zvtest::readUntil(fd, "> ");
    }

    Console* console = nullptr;
    int port = 0;
    std::mutex callsMutex;
    std::vector<std::string> calls;
};

} // namespace

TEST(ConsoleUtility, Split)
{
    // A doubled or leading delimiter yields an empty piece, while a trailing one yields none.
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {}}, {"a", {"a"}}, {"a b", {"a", "b"}}, {"a  b", {"a", "", "b"}}, {"a b ", {"a", "b"}}, {" a", {"", "a"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utility::split(c.text, ' '), c.pieces) << '"' << c.text << '"';
    }
    // The form with three arguments appends to the given vector and keeps what is already there.
    std::vector<std::string> appended = {"x"};
    Utility::split("y,z", ',', appended);
    EXPECT_EQ(appended, (std::vector<std::string>{"x", "y", "z"}));
}

TEST(ConsoleUtility, TrimAndIsFloat)
{
    std::string s = " \t padded \r\n";
    EXPECT_EQ(Utility::ltrim(s), "padded \r\n");
    // The helpers change their argument: ltrim has already cut the left side of s, which is why
    // both ends are bare now.
    EXPECT_EQ(Utility::rtrim(s), "padded");
    std::string both = "\v x y \f";
    EXPECT_EQ(Utility::trim(both), "x y");

    // The whole text must be a number. A sign and an exponent are accepted; blanks at either end,
    // trailing letters and an empty text are not.
    const struct {
        const char* text;
        bool isFloat;
    } cases[] = {{"1.5", true},   {"-3", true},   {"1e3", true}, {" 1.5", false},
                 {"1.5 ", false}, {"abc", false}, {"", false},   {"1.5x", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Utility::isFloat(c.text), c.isFloat) << '"' << c.text << '"';
    }
}

TEST(ConsoleUtility, SendingRefusesThePromptAndCutsLargeBuffersIntoPieces)
{
    SocketPair pair;
    // Output equal to the prompt is refused with a result of 0, so it cannot be taken for the end
    // of an answer; sendPrompt below still writes it.
    EXPECT_EQ(Utility::sendToConsole(pair.fds[0], "> ", 2), 0);
    EXPECT_EQ(Utility::sendToConsole(pair.fds[0], "", 0), 0);
    EXPECT_EQ(pair.drain(), "");

    const std::string big(1300, 'b');
    // The result is the total over the pieces, and the far end must see them joined without a gap.
    EXPECT_EQ(Utility::sendToConsole(pair.fds[0], big.data(), big.size()), 1300);
    EXPECT_EQ(pair.drain(), big);

    Utility::sendPrompt(pair.fds[0]);
    EXPECT_EQ(pair.drain(), "> ");

    const std::string longText(20000, 'm');
    Utility::mydprintf(pair.fds[0], "%s", longText.c_str());
    std::string got;
    // Only 16385 of the 20000 characters arrive, because mydprintf limits its output. The bytes
    // need not all be readable at the first look, so the loop drains up to 50 times with a short
    // pause.
    for (int i = 0; i < 50 && got.size() < 16385; ++i) {
        got += pair.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(got.size(), 16385u);
}

TEST(ConsoleUtility, HelpListingPadsNamesToColumns)
{
    // Names are padded to 24 columns with tabs of eight: 3 letters take three tabs, 10 take two,
    // 20 take one, and 24 take none, so the help text follows directly. The map's order by name
    // fixes the order of the lines.
    std::map<std::string, Console::Command> commands;
    for (const char* name : {"abc", "abcdefghij", "abcdefghijklmnopqrst", "abcdefghijklmnopqrstuvwx"}) {
        commands[name] = Console::Command(name, "text");
    }
    // A command with an empty help text is left out of the listing.
    commands["nohelp"] = Console::Command("nohelp", "");
    SocketPair pair;
    Console::sendHelp(pair.fds[0], commands, "Title:\n");
    EXPECT_EQ(pair.drain(),
              "Title:\n"
              "\tabc\t\t\ttext\n"
              "\tabcdefghij\t\ttext\n"
              "\tabcdefghijklmnopqrst\ttext\n"
              "\tabcdefghijklmnopqrstuvwxtext\n");
}

TEST(ConsoleUtility, CommandTableEditing)
{
    Console* console = new Console();
    console->addCommand(Console::Command("cmd", "first"));
    // A second command of the same name replaces the first, as the help text shows.
    console->addCommand(Console::Command("cmd", "second"));
    ASSERT_NE(console->getCommand("cmd"), nullptr);
    EXPECT_EQ(console->getCommand("cmd")->help, "second");
    console->addSubCommand("cmd", Console::Command("sub", "s"));
    // A sub-command for an unregistered name is ignored; in particular, it does not create the
    // parent.
    console->addSubCommand("missing", Console::Command("sub", "s"));
    EXPECT_EQ(console->getCommand("missing"), nullptr);
    ASSERT_NE(console->getSubCommand("cmd", "sub"), nullptr);
    EXPECT_EQ(console->getSubCommand("cmd", "other"), nullptr);
    EXPECT_EQ(console->getSubCommand("missing", "sub"), nullptr);
    console->delSubCommand("cmd", "sub");
    EXPECT_EQ(console->getSubCommand("cmd", "sub"), nullptr);
    console->delCommand("cmd");
    EXPECT_EQ(console->getCommand("cmd"), nullptr);
    // Deleting a name that is already gone must do nothing.
    console->delCommand("cmd");
    console->release();
}

TEST(ConsoleUtility, FileUtilitiesListingAndPrompts)
{
    zvtest::TempDir documents;
    // The documents folder is a process-wide setting, so the old one is saved here and put back
    // for later tests.
    const std::string savedDocuments = zvp::Paths::DocumentsDir();
    zvp::Paths::SetDocumentsDir(documents.Path());
    Console* console = new Console();
    SocketPair pair;
    console->printFileUtils(pair.fds[0]);
    const std::string listing = pair.drain();
    EXPECT_NE(listing.find("\nSearch Paths:\n"), std::string::npos);
    EXPECT_NE(listing.find("\nResolution Order:\n"), std::string::npos);
    EXPECT_NE(listing.find("\nWritable Path:\n" + documents.Path() + "/\n"), std::string::npos);
    EXPECT_NE(listing.find("\nFull Path Cache:\n"), std::string::npos);
    EXPECT_EQ(listing.substr(listing.size() - 2), "> ");
    console->printSceneGraphBoot(pair.fds[0]);
    EXPECT_EQ(pair.drain(), "\n> ");
    console->release();
    zvp::Paths::SetDocumentsDir(savedDocuments);
}

TEST_F(ConsoleServer, ListensOnLoopbackOnlyByDefault)
{
    EXPECT_FALSE(console->isIpv6Server());
    EXPECT_EQ(listeningAddressOf(port), "0100007F");
    EXPECT_FALSE(console->listenOnFileDescriptor(-1));
}

TEST_F(ConsoleServer, LinesAndTheirAnswers)
{
    const int fd = client();
    // Each row holds a line, its exact answer with the next prompt, and the recorded calls. One
    // blank ends the command name and further ones belong to the arguments, so "echo  x" passes "
    // x" and a second blank hides the sub-command. A sub-command gets its own name as the start of
    // its arguments.
    const struct {
        const char* name;
        const char* line;
        std::string answer;
        std::vector<std::string> calls;
    } cases[] = {
        {"unknown command", "nothing here\n", std::string(kUnknown) + "> ", {}},
        {"help is no command of its own", "help\n", std::string(kUnknown) + "> ", {}},
        {"bare newline", "\n", std::string(kUnknown) + "> ", {}},
        {"carriage return only", "\r\n", "> ", {}},
        {"command with arguments", "echo a b\n", "[a b]\n> ", {"echo:a b"}},
        {"command alone", "echo\n", "[]\n> ", {"echo:"}},
        {"newline just past the first six bytes", "echo 1\n", "[1]\n> ", {"echo:1"}},
        {"arguments are trimmed", "echo  x\r\n", "[ x]\n> ", {"echo: x"}},
        {"sub-command gets its own name", "echo sub word\n", "> ", {"sub:sub word"}},
        {"two blanks miss the sub-command", "echo  sub word\n", "[ sub word]\n> ", {"echo: sub word"}},
        {"command help lists sub-commands", "echo help\n", "repeats its arguments\n\tsub\t\t\tthe sub-command\n> ", {}},
        {"-h is help too", "echo -h\n", "repeats its arguments\n\tsub\t\t\tthe sub-command\n> ", {}},
        {"command without callback", "quiet now\n", "> ", {}},
    };
    for (const auto& c : cases) {
        // The rows share one connection, so bytes left over from one answer would spoil the next
        // row.
        EXPECT_EQ(ask(fd, c.line), c.answer) << c.name;
        EXPECT_EQ(takeCalls(), c.calls) << c.name;
    }
    ::close(fd);
}

TEST_F(ConsoleServer, ALongLineIsReadAs511BytesAndTheRestAsTheNextLine)
{
    const int fd = client();
    // The line has 5 + 595 + 1 = 601 bytes. The first 511 hold "echo " and 506 letters; the other
    // 89 letters and the newline are then read as an unknown command.
    const std::string line = "echo " + std::string(595, 'L') + "\n";
    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    const std::string first = zvtest::readUntil(fd, "> ");
    // Both answers may arrive in one read. The second read is made only when the unknown-command
    // text is still to come, as it would otherwise wait for a prompt that is not sent.
    const std::string second = first.find(kUnknown) == std::string::npos ? zvtest::readUntil(fd, "> ") : "";
    const std::string both = first + second;
    EXPECT_EQ(both, "[" + std::string(506, 'L') + "]\n> " + kUnknown + "> ");
    const auto calls = takeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "echo:" + std::string(506, 'L'));
    ::close(fd);
}

TEST_F(ConsoleServer, ClientsComeAndGoWithoutDisturbingOthers)
{
    const int a = client();
    const int b = client();
    ::close(a);
    // The departed client is dropped; the other is still served, promptly.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(ask(b, "echo ok\n"), "[ok]\n> ");
    }
    const int c = client();
    EXPECT_EQ(ask(c, "echo c\n"), "[c]\n> ");
    // A client that has gone is closed by the console, not kept: the far end sees the
    // end of the stream at once instead of waiting out the read.
    ::shutdown(b, SHUT_WR);
    const auto closing = std::chrono::steady_clock::now();
    // Only the sending half was shut, so b can still read. The text "never" does not come, which
    // makes the read run to the end of the stream.
    EXPECT_EQ(zvtest::readUntil(b, "never"), "");
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(1));
    ::close(b);
    ::close(c);

    const auto before = std::chrono::steady_clock::now();
    console->stop();
    // Read directly after stop, so stop must wait for the serving to end and not merely ask for
    // it.
    EXPECT_FALSE(console->isRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST_F(ConsoleServer, AClientLeavingInTheMiddleOfALineIsToldAndDropped)
{
    const int fd = client();
    // Past the first six bytes, so the rest of the line is being read when the stream ends.
    ::send(fd, "echo 1234", 9, MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // client() has consumed the greeting, so the "> " here is a further prompt, sent ahead of the
    // error text.
    EXPECT_EQ(zvtest::readUntil(fd, "never"), "> Unknown error!\n");
    // A line cut off before its newline must not run its command, even though the name and
    // arguments were readable.
    EXPECT_TRUE(takeCalls().empty());
    ::close(fd);
    const int other = client();
    EXPECT_EQ(ask(other, "echo fine\n"), "[fine]\n> ");
    ::close(other);
}

TEST_F(ConsoleServer, AClientStuckInTheMiddleOfALineCannotHoldTheConsole)
{
    const int stuck = client();
    ::send(stuck, "ech", 3, MSG_NOSIGNAL);
    // Gives the console time to start on the unfinished line, so that stop meets it waiting for
    // the rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto before = std::chrono::steady_clock::now();
    console->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    EXPECT_FALSE(console->isRunning());
    ::close(stuck);
}

TEST(ConsoleBind, AnExplicitAddressChoosesTheFamily)
{
    Console* console = new Console();
    console->setBindAddress("::1");
    const int port = zvtest::unusedLoopbackPort();
    // The checks run only if listening succeeds, so a machine without IPv6 passes this part.
    if (console->listenOnTCP(port)) {
        EXPECT_TRUE(console->isIpv6Server());
        std::ifstream tcp6("/proc/net/tcp6");
        std::string text((std::istreambuf_iterator<char>(tcp6)), std::istreambuf_iterator<char>());
        char local[64];
        // The table writes an IPv6 address as four 32-bit groups in the machine's byte order, so
        // the final 00 00 00 01 of ::1 appears as 01000000 on a little-endian machine.
        std::snprintf(local, sizeof(local), "00000000000000000000000001000000:%04X", port);
        EXPECT_NE(text.find(local), std::string::npos);
    }
    console->release();

    Console* other = new Console();
    // An address that cannot be parsed must make listening fail instead of falling back to the
    // default.
    other->setBindAddress("not an address");
    EXPECT_FALSE(other->listenOnTCP(zvtest::unusedLoopbackPort()));
    other->release();
}

TEST(ConsoleCommand, ACommandMayStopTheConsole)
{
    Console* own = new Console();
    // This calls stop while the console is serving the command, where waiting for the serving to
    // end would mean waiting for itself.
    own->addCommand(Console::Command("quit", "stops the console", [own](int, const std::string&) { own->stop(); }));
    const int ownPort = zvtest::unusedLoopbackPort();
    ASSERT_TRUE(own->listenOnTCP(ownPort));
    const int fd = zvtest::connectLoopback(ownPort);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(zvtest::readUntil(fd, "> "), "> ");
    ::send(fd, "quit\n", 5, MSG_NOSIGNAL);
    // The answer's prompt, then the end of the stream as the console closes its clients.
    EXPECT_EQ(zvtest::readUntil(fd, "never"), "> ");
    ::close(fd);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The client may see the stream end before the console reports itself stopped, so the state is
    // polled for up to two seconds.
    while (own->isRunning() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(own->isRunning());
    // A second stop, now from outside the command, must cope with a console that has already
    // ended.
    own->stop();
    own->release();
}

TEST(ConsoleBind, ADescriptorSelectCannotWatchIsRefused)
{
    Console* console = new Console();
    EXPECT_FALSE(console->listenOnFileDescriptor(-1));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // An fd_set holds descriptors below FD_SETSIZE only, so this one is beyond what select can
    // watch.
    const int high = FD_SETSIZE + 10;
    // dup2 fails when the process may not open descriptors that high, and the check is then
    // skipped.
    if (::dup2(fd, high) == high) {
        EXPECT_FALSE(console->listenOnFileDescriptor(high));
        EXPECT_FALSE(console->isRunning());
        ::close(high);
    }
    ::close(fd);
    console->release();
}

TEST_F(ConsoleServer, AStoppedConsoleServesNothingWhenStartedAgain)
{
    console->stop();
    EXPECT_LT(zvtest::connectLoopback(port), 0);
    const int again = zvtest::unusedLoopbackPort();
    ASSERT_TRUE(console->listenOnTCP(again));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int fd = zvtest::connectLoopback(again);
    // Connecting may succeed even with nobody serving, because the kernel completes connections
    // for a listening socket before they are accepted. The missing prompt within 200 ms is what
    // counts.
    if (fd >= 0) {
        EXPECT_EQ(zvtest::readUntil(fd, "> ", std::chrono::milliseconds(200)), "");
        ::close(fd);
    }
}
