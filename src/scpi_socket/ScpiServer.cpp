/*
 * Serves the command core to TCP clients through Qt. accept() wraps a socket in a Connection,
 * which owns a Session, passes it the bytes read and writes its replies. Reading goes through
 * Connection::resume(), called on new data, on sent replies and by the session itself, and it
 * pauses while the session is full or too many reply bytes are unsent. The first client holds
 * controller_, and closed() gives it up when that client goes.
 */
#include "scpi_socket/ScpiServer.h"

#include "scpi/Parser.h"
#include "scpi/Session.h"

#include <QPointer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <ostream>

namespace zelk::scpi {

// One client: its socket and its session, which reads only while the session takes input and
// the client reads its replies.
class ScpiServer::Connection final : public QObject, public Peer {
  public:
    Connection(ScpiServer& server, QTcpSocket* socket, bool controls)
        : server_(server), socket_(socket) {
        socket_->setParent(this);
        // Replies go out at once, not held back to be joined with the next.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // What the kernel holds beyond this stays there: a client that floods meets TCP's
        // own flow control.
        socket_->setReadBufferSize(static_cast<qint64>(kMaxLine));
        const std::string who = "SCPI " + socket_->peerAddress().toString().toStdString() + ":" +
                                std::to_string(socket_->peerPort());
        // The session has to exist before the signals are connected, since resume() uses it.
        session_ = std::make_unique<Session>(server.core_, who, controls, server.identity_, *this);
        connect(socket_, &QTcpSocket::readyRead, this, [this] { resume(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { resume(); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] { server_.closed(this); });
    }

    // The last replies go out with the program's end (a client's *OPC? after the operator's
    // stop), as far as the socket takes them without waiting.
    ~Connection() override { socket_->flush(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void sendLine(std::string_view reply) override {
        socket_->write(reply.data(), static_cast<qint64>(reply.size()));
        socket_->write("\n", 1);
    }

    void resume() override {
        // received() runs Session::pump(), which may call resume() from inside this loop. That
        // call just sets again_, so the outer loop checks once more instead of nesting, and a
        // wake-up that came while it was busy is not lost.
        if (feeding_) {
            again_ = true;
            return;
        }
        const QPointer<Connection> alive(this);
        feeding_ = true;
        do {
            again_ = false;
            while (session_->wantsInput() && socket_->bytesToWrite() < kMaxUnsent &&
                   socket_->bytesAvailable() > 0) {
                const QByteArray bytes = socket_->read(static_cast<qint64>(kMaxLine));
                session_->received(
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
                // A command can run events in which this object is deleted; then no member may be
                // touched, feeding_ included.
                if (alive.isNull()) {
                    return;
                }
            }
        } while (again_);
        feeding_ = false;
    }

  private:
    ScpiServer& server_;
    QTcpSocket* socket_;
    std::unique_ptr<Session> session_;
    bool feeding_ = false;
    bool again_ = false;
};

std::variant<ListenAddress, std::string> parseListenAddress(std::string_view text) {
    ListenAddress at;
    // The last colon splits, so an IPv6 host keeps its own: [::1]:5025 gives ::1 and 5025. Without
    // a colon the text is the port and the address stays the default one.
    const auto colon = text.rfind(':');
    std::string_view port = text;
    if (colon != std::string_view::npos) {
        std::string_view host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
            host = host.substr(1, host.size() - 2);
        }
        if (!at.address.setAddress(
                QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size())))) {
            return "'" + std::string(host) + "' is not an IP address";
        }
    }
    bool ok = false;
    const uint number =
        QString::fromUtf8(port.data(), static_cast<qsizetype>(port.size())).toUInt(&ok);
    // Port 0 passes and lets QTcpServer pick a free one. The upper bound has to come before the
    // cast, which would turn 70000 into 4464.
    if (!ok || number > 65535) {
        return "'" + std::string(port) + "' is not a port number (0 to 65535)";
    }
    at.port = static_cast<quint16>(number);
    return at;
}

ScpiServer::ScpiServer(remote::CommandCore& core, std::string identity, QObject* parent)
    : QObject(parent), core_(core), identity_(std::move(identity)) {
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

ScpiServer::~ScpiServer() {
    // The sessions detach from the core before the server's members go.
    for (Connection* connection : connections_) {
        delete connection;
    }
}

bool ScpiServer::listen(const ListenAddress& at, std::string_view program, std::ostream& log) {
    if (!server_.listen(at.address, at.port)) {
        log << program << ": --remote: cannot listen on " << at.address.toString().toStdString()
            << ":" << at.port << ": " << server_.errorString().toStdString() << std::endl;
        return false;
    }
    const std::string where =
        server_.serverAddress().toString().toStdString() + ":" + std::to_string(port());
    if (at.address.isLoopback()) {
        log << program << ": SCPI commands on " << where << std::endl;
    } else {
        log << program << ": warning: SCPI commands on " << where
            << " from the network, without authentication: keep the port behind a firewall"
            << std::endl;
    }
    return true;
}

void ScpiServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (connections_.size() >= static_cast<std::size_t>(kMaxClients)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Control is settled here for the connection's life. If A controls and leaves, B, already
        // connected, still may only query and stop; the next client to connect gets control.
        auto* connection = new Connection(*this, socket, controller_ == nullptr);
        if (controller_ == nullptr) {
            controller_ = connection;
        }
        // Listed before resume(), which may run events in which closed() looks for it.
        connections_.push_back(connection);
        connection->resume(); // bytes that came with the connection
    }
}

// The returned function keeps copies of at and program but a reference to log, which has to
// outlive it. It gives null when listening fails.
ServiceStart scpiService(const ListenAddress& at, std::string program, std::ostream& log) {
    return [at, program = std::move(program),
            &log](remote::CommandCore& core) -> std::unique_ptr<QObject> {
        auto server = std::make_unique<ScpiServer>(core, "ZELK," + program + ",0," ZELK_VERSION);
        if (!server->listen(at, program, log)) {
            return nullptr;
        }
        return server;
    };
}

void ScpiServer::closed(Connection* connection) {
    std::erase(connections_, connection);
    if (controller_ == connection) {
        controller_ = nullptr;
    }
    // Not deleted at once: the call comes from a signal of the connection's own socket, perhaps
    // with resume() on the stack. It is off the list by now, so the server's destructor does not
    // delete it too.
    connection->deleteLater();
}

} // namespace zelk::scpi
