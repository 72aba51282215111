/*
 * Serves as a database server on loopback. The constructor binds a listening socket to a port the
 * system picks, opens a pipe and starts a thread. serve accepts one connection at a time and hands
 * it to talk, which answers encryption requests with 'N', reads the startup message, asks for a
 * clear-text password and appends the reply to passwords_. The destructor writes a byte to the
 * pipe to wake the thread's poll, then joins it before closing the descriptors. Tests read the
 * counters and passwords from their own thread, which is why the counters are atomic and
 * passwords_ is guarded by the mutex.
 */
#include "support/db/StandInServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

namespace {

// The two request codes a client may send instead of its startup message; each comes in an 8-byte
// message and gets 'N' back.
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;

// Reads exactly n bytes; false when the peer closed first.
bool readAll(int fd, char* into, size_t n)
{
    // recv may return fewer bytes than asked, so the pointer advances until n is used up; 0 (peer
    // closed) or an error gives false.
    while (n > 0) {
        const ssize_t got = ::recv(fd, into, n, 0);
        if (got <= 0)
            return false;
        into += got;
        n -= size_t(got);
    }
    return true;
}

// Each byte is cast to quint8 first so a byte of 0x80 or more is not sign-extended; the bytes 00
// 00 00 08 give 8.
quint32 bigEndian(const char* p)
{
    return (quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) | (quint32(quint8(p[2])) << 8) |
           quint32(quint8(p[3]));
}

} // namespace

StandInServer::StandInServer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads which one it chose.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The pipe's read end is polled beside the listener, so a byte written to it ends serve even
    // while no client ever connects.
    [[maybe_unused]] const int piped = ::pipe(wake_);
    thread_ = std::thread([this] { serve(); });
}

StandInServer::~StandInServer()
{
    // Must come before join: without the byte, serve stays blocked in poll and join never returns.
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

QByteArray StandInServer::passwords() const
{
    std::lock_guard guard(mutex_);
    return passwords_;
}

void StandInServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A poll error or the wake byte ends the thread. Because talk runs inside this loop, a
        // conversation already under way is finished before the wake byte is seen.
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++connections_;
        // Clients are served one after another; a second one waits in the listen backlog of 8
        // until talk returns.
        talk(fd);
        ::close(fd);
    }
}

void StandInServer::talk(int fd)
{
    // The requests for TLS or GSS encryption come first, each answered 'N'; then the startup
    // message.
    for (;;) {
        char head[8];
        if (!readAll(fd, head, 8))
            return;
        const quint32 length = bigEndian(head);
        const quint32 code = bigEndian(head + 4);
        // A request is exactly 8 bytes long; any other length is taken as the startup message.
        if (length == 8 && (code == kSslRequest || code == kGssRequest)) {
            if (::send(fd, "N", 1, MSG_NOSIGNAL) != 1)
                return;
            continue;
        }
        // The length counts the 8 bytes already read, so length - 8 remain; below 8 or above 10000
        // ends the conversation instead of allocating.
        if (length < 8 || length > 10000)
            return;
        QByteArray rest(int(length - 8), '\0');
        if (!readAll(fd, rest.data(), rest.size()))
            return;
        break;
    }
    ++startups_;
    // AuthenticationCleartextPassword: 'R', length 8, code 3.
    const char ask[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
    if (::send(fd, ask, sizeof ask, MSG_NOSIGNAL) != ssize_t(sizeof ask))
        return;
    char head[5];
    if (!readAll(fd, head, 5) || head[0] != 'p')
        return;
    // The password message's length counts its own four bytes, so a length of 10 carries a 6-byte
    // body, such as five characters and a closing zero.
    const quint32 length = bigEndian(head + 1);
    if (length < 4 || length > 10000)
        return;
    QByteArray password(int(length - 4), '\0');
    if (!readAll(fd, password.data(), password.size()))
        return;
    // The closing zero is dropped so passwords_ holds the bare text; passwords from several
    // connections are appended with no separator.
    if (password.endsWith('\0'))
        password.chop(1);
    std::lock_guard guard(mutex_);
    passwords_ += password;
}

} // namespace testing_support
