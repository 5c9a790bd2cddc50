/*
 * Builds HTTP client settings with short time-outs, and installs a client made from them as the
 * session LinkMetadata shares. The destructor sets that session to null and does not bring back an
 * earlier one, so the lifetimes of two TestSession objects should not overlap.
 */
#include "Support/TestSession.h"

#include "Enrichment/LinkMetadata.h"
#include "Support/LocalHttpServer.h"

HttpClient::Settings testClientSettings(const LocalHttpServer* tlsServer, FetchPolicy::Mode mode)
{
    HttpClient::Settings settings;
    settings.policy = FetchPolicy(mode);
    settings.connectTimeoutMs = 5000;
    settings.idleTimeoutSeconds = 5;
    settings.totalTimeoutMs = 10000;
    // Without a server, the certificate and the redirects keep the defaults of
    // HttpClient::Settings.
    if (tlsServer) {
        settings.trustedCertificatePem = tlsServer->certificatePem();
        // Sites 127.0.0.1 to 127.0.0.40 all answer from the one server.
        for (int n = 1; n <= 40; ++n)
            settings.connectTo.append(tlsServer->standardPortRedirect("127.0.0." + QByteArray::number(n)));
    }
    return settings;
}

TestSession::TestSession(const LocalHttpServer* tlsServer)
    : TestSession(testClientSettings(tlsServer))
{
}

TestSession::TestSession(HttpClient::Settings settings)
    : client_(std::make_shared<HttpClient>(std::move(settings)))
{
    LinkMetadata::setSession(client_);
}

TestSession::~TestSession()
{
    LinkMetadata::setSession(nullptr);
}
