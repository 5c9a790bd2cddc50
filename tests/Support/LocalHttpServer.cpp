/*
 * Accepts connections on one thread and serves each on another: the request head is read and
 * parsed, recorded, matched to a route and answered by its handler, and then the connection is
 * closed. `mutex_` guards the routes, the recorded requests, the open connections and the stop
 * flag, but is not held while a handler runs. Stopping sets the flag, shuts the sockets to wake
 * blocked threads, and joins them before the TLS context is freed.
 */
#include "Support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <random>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

struct Connection {
    int fd = -1;
    SSL* ssl = nullptr;
};

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Sends everything or answers false. A write may take fewer bytes than offered, so the loop moves
// on by what was taken: 100000 bytes need at least two rounds, the first offering 65536.
bool rawWrite(Connection& c, const char* data, qint64 length)
{
    while (length > 0) {
        const int chunk = int(std::min<qint64>(length, 1 << 16));
        // MSG_NOSIGNAL covers plain sockets only. SSL_write takes no such flag and relies on the
        // constructor ignoring SIGPIPE.
        const qint64 written = c.ssl ? SSL_write(c.ssl, data, chunk) : ::send(c.fd, data, chunk, MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

qint64 rawRead(Connection& c, char* buffer, int size)
{
    return c.ssl ? SSL_read(c.ssl, buffer, size) : ::recv(c.fd, buffer, size, 0);
}

// A self-signed certificate for the address 127.0.0.1, made fresh for each server.
std::pair<SSL_CTX*, QByteArray> makeTlsContext()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(certificate, 2);
    // The mask keeps the serial number within 31 bits and so not negative.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), long(std::random_device()() & 0x7fffffff));
    // Valid from an hour ago until a day ahead, so a small clock difference does no harm.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    // Subject and issuer are the same certificate, since it signs itself.
    X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
    QByteArray names;
    for (int n = 1; n <= 40; ++n)
        names += (n > 1 ? ",IP:127.0.0." : "IP:127.0.0.") + QByteArray::number(n);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, names.constData()},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        // The certificate takes a copy, so the extension is still ours to free.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes after the last change, because the signature covers names, dates, key and
    // extensions.
    X509_sign(certificate, key, EVP_sha256());

    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    // `data` points into the BIO's own memory, so the bytes are copied into `pem` before the BIO
    // is freed.
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, length);
    BIO_free(bio);

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, certificate);
    SSL_CTX_use_PrivateKey(context, key);
    // The context holds its own references to the certificate and key; these calls drop only ours.
    // The context itself passes to the caller, and the server's destructor frees it.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return {context, pem};
}

} // namespace

LocalHttpServer::LocalHttpServer(Transport transport)
    : transport_(transport)
{
    std::signal(SIGPIPE, SIG_IGN); // a client that hangs up must not end the test process
    if (transport_ == Transport::tls) {
        auto [context, pem] = makeTlsContext();
        tlsContext_ = context;
        certificatePem_ = pem;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then tells which, so servers can run
    // side by side.
    address.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 64) != 0)
        qFatal("LocalHttpServer: cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the listening socket and the TLS context at once.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    {
        // With the lock held, each listed connection still has its descriptor open, as serve()
        // closes and unlists it under the same lock. Shutting it down ends reads and writes that
        // block on it.
        std::lock_guard guard(mutex_);
        stopping_ = true;
        for (Connection* c : connections_)
            ::shutdown(c->fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR);
    // The accept thread goes first: it alone adds to `threads_`, so the list no longer changes
    // when the others are joined.
    acceptThread_.join();
    for (std::thread& thread : threads_)
        thread.join();
    ::close(listenFd_);
    if (tlsContext_)
        SSL_CTX_free(static_cast<SSL_CTX*>(tlsContext_));
}

void LocalHttpServer::route(const QByteArray& path, Handler handler)
{
    route({}, path, std::move(handler));
}

void LocalHttpServer::route(const QByteArray& host, const QByteArray& path, Handler handler)
{
    std::lock_guard guard(mutex_);
    // The key is host, space, path. A route for any host has an empty host, so "/a" is stored as "
    // /a". Setting a route again replaces its handler.
    routes_[host + " " + path] = std::move(handler);
}

QUrl LocalHttpServer::url(const QString& pathAndQuery) const
{
    const QString scheme = transport_ == Transport::tls ? "https" : "http";
    // The path is filled in last, so that an escape in it such as "%20" is not taken for a
    // placeholder.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port_).arg(pathAndQuery));
}

QByteArray LocalHttpServer::standardPortRedirect(const QByteArray& host) const
{
    const int standard = transport_ == Transport::tls ? 443 : 80;
    return host + ":" + QByteArray::number(standard) + ":127.0.0.1:" + QByteArray::number(port_);
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    std::lock_guard guard(mutex_);
    return requests_;
}

int LocalHttpServer::requestCount(const QByteArray& path) const
{
    std::lock_guard guard(mutex_);
    return int(std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; }));
}

void LocalHttpServer::acceptLoop()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        // Taken only after accept4 returns, since holding it while blocked would stop everything
        // else. A connection that arrives after the stop flag is set is closed here and gets no
        // thread.
        std::lock_guard guard(mutex_);
        if (fd < 0 || stopping_) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        auto* connection = new Connection{fd, nullptr};
        connections_.push_back(connection);
        threads_.emplace_back([this, connection] { serve(connection); });
    }
}

void LocalHttpServer::serve(Connection* connection)
{
    bool ready = true;
    if (tlsContext_) {
        connection->ssl = SSL_new(static_cast<SSL_CTX*>(tlsContext_));
        SSL_set_fd(connection->ssl, connection->fd);
        ready = SSL_accept(connection->ssl) == 1;
    }
    QByteArray head;
    char buffer[4096];
    // Reads until the blank line that ends the headers; the size limit keeps a client that never
    // sends one from filling memory.
    while (ready && !head.contains("\r\n\r\n") && head.size() < 65536) {
        const qint64 got = rawRead(*connection, buffer, sizeof buffer);
        if (got <= 0)
            ready = false;
        else
            head.append(buffer, got);
    }
    if (ready) {
        Request request;
        const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
        // value() gives an empty field where a part is missing, so a malformed request line cannot
        // index out of range.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        request.path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                            : request.target.indexOf('?'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const QByteArray host = request.headers.value("host");
        // "localhost:8080" becomes "localhost", and "[::1]:8080" becomes "[::1]": the colons
        // inside an IPv6 address do not count.
        request.host = host.startsWith('[') ? host.left(host.indexOf(']') + 1)
                                            : host.left(host.contains(':') ? host.indexOf(':') : host.size());
        // Copied out under the lock and called without it. pause() takes the same mutex, so
        // calling the handler with it held would deadlock.
        Handler handler;
        {
            std::lock_guard guard(mutex_);
            // Recorded before the handler runs and whether or not a route exists, so requests
            // answered with 404 count too.
            requests_.append(request);
            auto found = routes_.find(request.host + " " + request.path);
            if (found == routes_.end())
                found = routes_.find(" " + request.path);
            if (found != routes_.end())
                handler = found->second;
        }
        Reply reply;
        reply.connection = connection;
        reply.server = this;
        if (handler)
            handler(request, reply);
        else
            reply.send(404, "not found");
    }
    // SSL_free leaves the descriptor open, as SSL_set_fd does not hand over its ownership; it is
    // closed below.
    if (connection->ssl) {
        SSL_shutdown(connection->ssl);
        SSL_free(connection->ssl);
    }
    std::lock_guard guard(mutex_);
    ::shutdown(connection->fd, SHUT_RDWR);
    ::close(connection->fd);
    connections_.erase(std::find(connections_.begin(), connections_.end(), connection));
    delete connection;
}

bool LocalHttpServer::waitStopped(int milliseconds)
{
    std::unique_lock lock(mutex_);
    // Returns at once if the server is already stopping, otherwise on the stop or when the time is
    // up.
    return stopped_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping_; });
}

bool LocalHttpServer::Reply::send(int status, const QByteArray& body, const Headers& headers)
{
    return sendHead(status, headers, body.size()) && write(body);
}

bool LocalHttpServer::Reply::sendHead(int status, const Headers& headers, std::optional<qint64> contentLength)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    // Zero is still a length and is sent; only an absent value leaves the header out.
    if (contentLength)
        head += "Content-Length: " + QByteArray::number(*contentLength) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return rawWrite(*connection, head.constData(), head.size());
}

bool LocalHttpServer::Reply::write(const QByteArray& bytes)
{
    if (!rawWrite(*connection, bytes.constData(), bytes.size()))
        return false;
    // Counts body bytes only, and only when the whole block went out. Atomic, because connections
    // write from their own threads.
    server->bytesWritten_ += bytes.size();
    return true;
}

bool LocalHttpServer::Reply::pause(int milliseconds)
{
    return !server->waitStopped(milliseconds);
}

LocalHttpServer::Handler LocalHttpServer::page(const QByteArray& html, const QByteArray& contentType)
{
    return content(html, contentType);
}

LocalHttpServer::Handler LocalHttpServer::content(const QByteArray& body, const QByteArray& contentType)
{
    // Captured by value, because the handler outlives this call and may run on several threads.
    return [body, contentType](const Request&, Reply& reply) {
        reply.send(200, body, {{"Content-Type", contentType}});
    };
}

LocalHttpServer::Handler LocalHttpServer::redirect(const QByteArray& location, int status)
{
    return [location, status](const Request&, Reply& reply) { reply.send(status, "", {{"Location", location}}); };
}

LocalHttpServer::Handler LocalHttpServer::status(int code)
{
    return [code](const Request&, Reply& reply) { reply.send(code, "status " + QByteArray::number(code)); };
}
