#pragma once

#include "remote/CommandCore.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zelk::scpi {

// Where the server listens: `--remote [ADDR:]PORT`, loopback unless an address is given.
struct ListenAddress {
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 0; // 0: a free port the system chooses
};

// The address, or the reason it is not one.
std::variant<ListenAddress, std::string> parseListenAddress(std::string_view text);

// SCPI commands on a raw TCP socket, one line each, for the panel's command core. The first
// client controls; up to kMaxClients - 1 further clients may query and stop; more are closed at
// once. Every client costs bounded memory: a line, a read buffer and a backlog of replies.
class ScpiServer final : public QObject {
    Q_OBJECT

  public:
    static constexpr int kMaxClients = 4;
    // A client that does not read its replies is not read from while this much waits for it.
    static constexpr qint64 kMaxUnsent = qint64{64} * 1024;

    // `identity`: the *IDN? reply.
    ScpiServer(remote::CommandCore& core, std::string identity, QObject* parent = nullptr);
    ~ScpiServer() override;

    // Listens, and says where in one line on `log` (a warning for an address other than
    // loopback), named by `program`; false, with one line, when it cannot.
    bool listen(const ListenAddress& at, std::string_view program, std::ostream& log);
    [[nodiscard]] quint16 port() const { return server_.serverPort(); }

  private:
    class Connection;

    void accept();
    void closed(Connection* connection);

    remote::CommandCore& core_;
    std::string identity_;
    QTcpServer server_;
    std::vector<Connection*> connections_;
    Connection* controller_ = nullptr;
};

// The SCPI service of `program` at `at`, started on a panel's command core: listening, or null
// after one line on `log`.
using ServiceStart = std::function<std::unique_ptr<QObject>(remote::CommandCore& core)>;
ServiceStart scpiService(const ListenAddress& at, std::string program, std::ostream& log);

} // namespace zelk::scpi
