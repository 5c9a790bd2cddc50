#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Enrichment/FetchPolicy.h"
#include "Util/SerialQueue.h"


// The program's HTTP client: plain GETs over libcurl, all driven by one multi handle on one transport
// thread. Completions run one at a time on the client's delivery queue, never on the caller's thread.
// Every hop (the first request and each redirect) is checked against the fetch policy before it is
// queued, and every connection against the policy with the address it is about to connect to.
class HttpClient {
public:
    struct Settings {
        FetchPolicy policy = FetchPolicy::fromEnvironment();
        int connectTimeoutMs = 8000;
        int idleTimeoutSeconds = 8; // no byte for this long ends a transfer
        int totalTimeoutMs = 12000; // the whole request, redirects included
        int maxRedirects = 10;
        long maxConnectionsPerHost = 2;
        // Tests only: trust this PEM certificate instead of the system's, and send connections for
        // "HOST:PORT" to another "HOST:PORT" (curl's connect-to entries).
        QByteArray trustedCertificatePem;
        QList<QByteArray> connectTo;
    };

    struct Request {
        enum class Overflow { cut, fail };
        QUrl url;
        QByteArray userAgent;      // none when empty
        QList<QByteArray> headers; // "Name: value"
        qint64 maxBytes = 0;
        // cut: keep the first maxBytes and stop reading; fail: a longer body is a failed request.
        Overflow overflow = Overflow::fail;
    };

    struct Response {
        bool ok = false; // the body arrived (in full, or cut at the cap)
        int status = 0;
        QUrl url; // the final address, after redirects
        QByteArray contentType;
        QByteArray body;
        bool cut = false;
        QString error;
    };

    using Completion = std::function<void(const Response&)>;

    HttpClient(); // the production settings, with the environment's fetch policy
    explicit HttpClient(Settings settings);
    ~HttpClient(); // abandons transfers still running; their completions never run
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Returns at once; the completion runs exactly once on the delivery queue (unless the client is
    // destroyed first).
    void get(Request request, Completion completion);

    SerialQueue& deliveryQueue() { return delivery_; }
    const Settings& settings() const { return settings_; }

private:
    struct Transfer;
    struct SocketCallback; // curl's types stay in the implementation

    void run();
    void start(std::unique_ptr<Transfer> transfer);
    void startHop(Transfer& transfer);
    // A curl easy handle's transfer ended with that CURLcode.
    void finished(void* easy, int result);
    void finish(std::unique_ptr<Transfer> transfer, Response response);
    static size_t onData(char* data, size_t size, size_t count, void* user);

    const Settings settings_;
    void* multi_ = nullptr; // the curl multi handle
    std::mutex mutex_;
    std::deque<std::unique_ptr<Transfer>> queued_;
    bool stopping_ = false;
    std::map<void*, std::unique_ptr<Transfer>> active_; // by curl easy handle; transport thread only
    std::thread thread_;
    // Last, so that it is emptied first when the client goes: completions still queued may call get().
    SerialQueue delivery_;
};
