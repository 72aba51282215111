#pragma once
// A stand-in at a database server's address, as an attacker on the network would put one: it
// declines TLS ('N' to the SSL request), then asks for the password in clear text
// (AuthenticationCleartextPassword), and keeps whatever password message comes back. It serves
// one connection at a time, on a thread of its own, on 127.0.0.1 at a free port.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace testing_support {

class StandInServer {
public:
    StandInServer();
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    int port() const { return port_; }
    // How many connections came, how many sent their startup message, and the passwords the
    // password messages held, each as sent.
    int connections() const { return connections_; }
    int startups() const { return startups_; }
    QByteArray passwords() const;

private:
    void serve();
    void talk(int fd);

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> connections_{0}, startups_{0};
    mutable std::mutex mutex_;
    QByteArray passwords_;
    std::thread thread_;
};

} // namespace testing_support
