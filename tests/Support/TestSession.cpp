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
    if (tlsServer) {
        settings.trustedCertificatePem = tlsServer->certificatePem();
        settings.connectTo = {tlsServer->standardPortRedirect()};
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
