#pragma once

#include <memory>

#include "Enrichment/HttpClient.h"

class LocalHttpServer;

// HTTP client settings for tests: loopback only, time-outs of a few seconds, and when a TLS server is
// given, its certificate trusted and the standard https port of 127.0.0.1 to 127.0.0.40 sent to it.
HttpClient::Settings testClientSettings(const LocalHttpServer* tlsServer = nullptr,
                                        FetchPolicy::Mode mode = FetchPolicy::Mode::loopback);

// Makes a client with those settings the shared session of LinkMetadata for the life of this object.
class TestSession {
public:
    explicit TestSession(const LocalHttpServer* tlsServer = nullptr);
    explicit TestSession(HttpClient::Settings settings);
    ~TestSession();
    HttpClient& client() { return *client_; }

private:
    std::shared_ptr<HttpClient> client_;
};
