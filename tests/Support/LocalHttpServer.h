#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for tests, plain or over TLS with a certificate of its own made at
// start (valid for 127.0.0.1 to 127.0.0.40, which connect-to entries may all send here). Each connection carries one request (the answer closes it) and runs on its own thread, so
// handlers may stall, stream or stop half-way.
class LocalHttpServer {
public:
    enum class Transport { plain, tls };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        QByteArray target; // path and query, as sent
        QByteArray path;   // without the query
        QByteArray host;   // the Host header without its port
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    // The answering side of one connection.
    class Reply {
    public:
        // A whole answer with its Content-Length.
        bool send(int status, const QByteArray& body, const Headers& headers = {});
        // The status line and headers only; the body follows with write(). Without a length the body
        // ends when the connection closes.
        bool sendHead(int status, const Headers& headers, std::optional<qint64> contentLength);
        // False once the client has gone or the server stops.
        bool write(const QByteArray& bytes);
        // Waits; false when the server stops meanwhile.
        bool pause(int milliseconds);

    private:
        friend class LocalHttpServer;
        struct Connection* connection = nullptr;
        LocalHttpServer* server = nullptr;
    };

    using Handler = std::function<void(const Request&, Reply&)>;

    explicit LocalHttpServer(Transport transport = Transport::plain);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Paths without a route answer 404. A route for a host (the request's Host header without its port)
    // wins over the route for the path alone.
    void route(const QByteArray& path, Handler handler);
    void route(const QByteArray& host, const QByteArray& path, Handler handler);
    quint16 port() const { return port_; }
    QUrl url(const QString& pathAndQuery) const;
    QByteArray certificatePem() const { return certificatePem_; }
    // curl connect-to entry that sends the standard port of this server's scheme on 127.0.0.1 here.
    QByteArray standardPortRedirect(const QByteArray& host = "127.0.0.1") const;

    QList<Request> requests() const;
    int requestCount(const QByteArray& path) const;
    // Bytes the handlers managed to write to clients, over all connections.
    qint64 bytesWritten() const { return bytesWritten_; }

    static Handler page(const QByteArray& html, const QByteArray& contentType = "text/html; charset=utf-8");
    static Handler content(const QByteArray& body, const QByteArray& contentType);
    static Handler redirect(const QByteArray& location, int status = 302);
    static Handler status(int code);

private:
    void acceptLoop();
    void serve(struct Connection* connection);
    bool waitStopped(int milliseconds);

    Transport transport_;
    int listenFd_ = -1;
    quint16 port_ = 0;
    void* tlsContext_ = nullptr;
    QByteArray certificatePem_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<QByteArray, Handler> routes_;
    QList<Request> requests_;
    std::vector<Connection*> connections_;
    std::vector<std::thread> threads_;
    std::atomic<qint64> bytesWritten_{0};
    std::thread acceptThread_;
};
