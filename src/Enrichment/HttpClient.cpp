/*
 * Carries out GET requests on one transport thread, which alone drives the transfers. get() queues
 * a Transfer under the mutex and wakes that thread; run() starts it, lets curl work, and passes
 * ended handles to finished(), which begins another hop or hands the response to the delivery
 * queue through finish(). A Transfer has one owner at a time: the queue, active_, or the function
 * at work on it. Curl keeps raw pointers to it, so only the owning pointer moves, never the
 * object.
 */
#include "Enrichment/HttpClient.h"

#include <curl/curl.h>
#include <pthread.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;

// Several clients may be constructed at once, while curl's global setup must run before any handle
// is made.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct HttpClient::SocketCallback {
    // Connects only to addresses the fetch policy allows: the check sees the address curl resolved.
    static curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address);
};

// The state of one request over all its hops. The address, redirect count and deadline carry on
// from hop to hop; resetHop() clears the rest that a hop leaves behind.
struct HttpClient::Transfer {
    HttpClient* client = nullptr;
    Request request;
    Completion completion;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* connectTo = nullptr;
    Clock::time_point deadline;
    QUrl url; // the current hop
    int redirects = 0;
    // Per hop:
    QByteArray body;
    bool cut = false;
    bool overflowed = false;
    bool refusedAddress = false;
    std::optional<bool> redirecting; // known at the first byte of the body

    ~Transfer()
    {
        // The handle goes before the lists, because curl keeps pointers to them instead of copies.
        // It must already be out of the multi handle.
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        curl_slist_free_all(connectTo);
    }

    void resetHop()
    {
        body.clear();
        cut = overflowed = refusedAddress = false;
        // Left at true from a redirect that had a body, this would make onData() throw away the
        // body of the final answer.
        redirecting.reset();
    }
};

HttpClient::HttpClient()
    : HttpClient(Settings())
{
}

HttpClient::HttpClient(Settings settings)
    : settings_(std::move(settings))
    , delivery_("app.tavrix.session")
{
    initialiseCurlOnce();
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, settings_.maxConnectionsPerHost);
    // Started only once multi_ is set up, since run() uses it at once.
    thread_ = std::thread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), "tavrix.http");
}

HttpClient::~HttpClient()
{
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    // Ends a poll in progress, so that the join does not wait out its timeout.
    curl_multi_wakeup(multi_);
    thread_.join();
    // After the join no other thread touches active_. Handles leave the multi handle first,
    // because clearing the map frees them.
    for (auto& [easy, transfer] : active_)
        curl_multi_remove_handle(multi_, easy);
    active_.clear();
    curl_multi_cleanup(multi_);
}

void HttpClient::get(Request request, Completion completion)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->client = this;
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    {
        std::lock_guard guard(mutex_);
        // A request made during shutdown is dropped here and its completion does not run.
        if (stopping_)
            return;
        queued_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
}

void HttpClient::run()
{
    for (;;) {
        std::deque<std::unique_ptr<Transfer>> incoming;
        {
            std::lock_guard guard(mutex_);
            if (stopping_)
                return;
            // Taking the whole queue in one swap keeps the lock short; start() then runs without
            // it, and get() is not held up.
            incoming.swap(queued_);
        }
        for (auto& transfer : incoming)
            start(std::move(transfer));
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            // The message is not valid once its handle is removed, so finished() receives the
            // handle and result as values.
            if (message->msg == CURLMSG_DONE)
                finished(message->easy_handle, message->data.result);
        }
        // Sleeps until a socket is ready, a wakeup comes or a second passes. A wakeup sent before
        // the poll begins is not lost: it ends the next one.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
}

void HttpClient::start(std::unique_ptr<Transfer> transfer)
{
    Transfer& t = *transfer;
    t.url = t.request.url;
    // The time starts here, on the transport thread, not when get() was called.
    t.deadline = Clock::now() + std::chrono::milliseconds(settings_.totalTimeoutMs);
    if (!settings_.policy.allowsRequest(t.url)) {
        Response refused;
        refused.url = t.url;
        refused.error = QStringLiteral("address refused by the fetch policy");
        finish(std::move(transfer), std::move(refused));
        return;
    }
    t.easy = curl_easy_init();
    CURL* easy = t.easy;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    // Keeps curl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L); // each hop is checked here before it is queued
    curl_easy_setopt(easy, CURLOPT_PROXY, ""); // the checked address must be the one connected
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(settings_.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(settings_.idleTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpClient::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &HttpClient::SocketCallback::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &t);
    if (!t.request.userAgent.isEmpty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, t.request.userAgent.constData());
    for (const QByteArray& header : t.request.headers)
        t.headers = curl_slist_append(t.headers, header.constData());
    if (t.headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
    // Lets curl refuse a body whose declared length is too large before reading it; onData() still
    // counts the bytes that come. It is not set for `cut`, where a longer body is acceptable.
    if (t.request.overflow == Request::Overflow::fail)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.request.maxBytes));
    if (!settings_.trustedCertificatePem.isEmpty()) {
        curl_blob blob{const_cast<char*>(settings_.trustedCertificatePem.constData()),
                       size_t(settings_.trustedCertificatePem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
    for (const QByteArray& entry : settings_.connectTo)
        t.connectTo = curl_slist_append(t.connectTo, entry.constData());
    if (t.connectTo)
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, t.connectTo);
    // The map must own the transfer before the hop starts, as finished() looks it up there. `t`
    // stays valid, since the object itself does not move.
    active_[easy] = std::move(transfer);
    startHop(t);
}

void HttpClient::startHop(Transfer& t)
{
    t.resetHop();
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - Clock::now()).count();
    curl_easy_setopt(t.easy, CURLOPT_URL, t.url.toEncoded().constData());
    // Each hop gets what is left of the total: after 4500 of 12000 ms, 7500. At least 1 is passed,
    // because curl takes 0 as no limit.
    curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, long(std::max<qint64>(remaining, 1)));
    curl_multi_add_handle(multi_, t.easy);
}

size_t HttpClient::onData(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Asks whether the optional has been set, not whether it is true, so the status is looked up
    // once per hop.
    if (!t.redirecting) {
        long status = 0;
        char* location = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
        // A 3xx status without a location counts as an ordinary answer and keeps its body.
        t.redirecting = status >= 300 && status < 400 && location;
    }
    if (*t.redirecting)
        return length; // the body of a redirect is not read
    // With a cap of 1000 and 900 bytes held, a chunk of 300 leaves room for 100: `cut` keeps
    // those, `fail` keeps none. A body of exactly 1000 passes uncut.
    const qint64 room = t.request.maxBytes - t.body.size();
    if (qint64(length) <= room) {
        t.body.append(data, qsizetype(length));
        return length;
    }
    if (t.request.overflow == Request::Overflow::cut) {
        t.body.append(data, qsizetype(room));
        t.cut = true;
    } else {
        t.overflowed = true;
    }
    return 0; // stops the transfer here, while reading
}

curl_socket_t HttpClient::SocketCallback::onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address)
{
    auto& t = *static_cast<Transfer*>(user);
    if (purpose != CURLSOCKTYPE_IPCXN || !t.client->settings_.policy.allowsAddress(&address->addr)) {
        t.refusedAddress = true;
        return CURL_SOCKET_BAD;
    }
    // Close-on-exec keeps the socket from being inherited by programs this process launches.
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

void HttpClient::finished(void* easyHandle, int code)
{
    CURL* easy = static_cast<CURL*>(easyHandle);
    const auto result = static_cast<CURLcode>(code);
    curl_multi_remove_handle(multi_, easy);
    auto found = active_.find(easy);
    if (found == active_.end())
        return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    active_.erase(found);
    Transfer& t = *transfer;

    Response response;
    response.url = t.url;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    // Stopping in onData() makes curl report a write error, which for a cut body is the expected
    // end.
    const bool arrived = result == CURLE_OK || (result == CURLE_WRITE_ERROR && t.cut);
    if (!arrived) {
        // The flags come before curl's own text, which would only speak of a failed connection or
        // write.
        response.error = t.refusedAddress ? QStringLiteral("address refused by the fetch policy")
                         : t.overflowed   ? QStringLiteral("body larger than %1 bytes").arg(t.request.maxBytes)
                                          : QString::fromUtf8(curl_easy_strerror(result));
        finish(std::move(transfer), std::move(response));
        return;
    }
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    if (status >= 300 && status < 400 && location) {
        // Curl gives the location as an absolute address in memory of the handle, so it is copied
        // before the handle is used again.
        const QUrl next = QUrl::fromEncoded(QByteArray(location), QUrl::TolerantMode);
        // With a limit of 10, the eleventh redirect fails.
        if (++t.redirects > settings_.maxRedirects)
            response.error = QStringLiteral("more than %1 redirects").arg(settings_.maxRedirects);
        else if (!settings_.policy.allowsRequest(next))
            response.error = QStringLiteral("redirect refused by the fetch policy: ") + next.toDisplayString();
        else if (Clock::now() >= t.deadline)
            response.error = QStringLiteral("timed out");
        if (!response.error.isEmpty()) {
            finish(std::move(transfer), std::move(response));
            return;
        }
        t.url = next;
        // The same handle is used for the next hop and keeps its options; startHop() renews only
        // the address and the time limit.
        active_[easy] = std::move(transfer);
        startHop(t);
        return;
    }
    char* contentType = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
    // The status is not judged: a 404 with its body is `ok` as well, so callers must look at
    // `status`.
    response.ok = true;
    response.contentType = QByteArray(contentType);
    response.body = std::move(t.body);
    response.cut = t.cut;
    finish(std::move(transfer), std::move(response));
}

void HttpClient::finish(std::unique_ptr<Transfer> transfer, Response response)
{
    // The completion and response move into the queued task, so the transfer and its curl handle
    // are freed here without waiting for delivery.
    delivery_.async([completion = std::move(transfer->completion), response = std::move(response)] {
        if (completion)
            completion(response);
    });
}
