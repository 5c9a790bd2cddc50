#include "Support/FirefoxPage.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrlQuery>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include "Support/WlClipboard.h"
#include "Support/Xclip.h"

namespace {

// The textarea takes the focus once the page has loaded and says so; each change reports the whole text,
// numbered, since the reports may arrive out of order (one connection each).
const QByteArray pageHtml = R"(<!doctype html>
<html><head><title>Paste here</title></head><body>
<textarea id="field" rows="10" cols="60" autofocus></textarea>
<script>
const field = document.getElementById('field');
let sent = 0;
function report(path) {
  fetch(path + '?n=' + (++sent) + '&text=' + encodeURIComponent(field.value), {method: 'POST', cache: 'no-store'});
}
field.addEventListener('input', () => report('/text'));
window.addEventListener('load', () => {
  field.focus();
  if (document.activeElement === field)
    report('/ready');
});
</script></body></html>
)";

// Every background connection off, and a proxy that refuses (nothing listens on 127.0.0.1:9) for anything
// not on loopback, for whatever is left. Measured with a logging proxy in its place: without the
// media-plugin and sponsored-content lines Firefox asked for update.googleapis.com and ads.mozilla.org
// within a minute; with them, for nothing.
const char* const preferences[] = {
    // any address but loopback goes to a proxy that is not there
    R"("network.proxy.type", 1)",
    R"("network.proxy.http", "127.0.0.1")",
    R"("network.proxy.http_port", 9)",
    R"("network.proxy.ssl", "127.0.0.1")",
    R"("network.proxy.ssl_port", 9)",
    R"("network.proxy.socks", "127.0.0.1")",
    R"("network.proxy.socks_port", 9)",
    R"("network.proxy.socks_remote_dns", true)",
    R"("network.proxy.no_proxies_on", "localhost, 127.0.0.1")",
    R"("network.proxy.allow_hijacking_localhost", false)",
    R"("network.proxy.failover_direct", false)",
    R"("network.trr.mode", 5)",
    // DNS prefetch and speculative connections
    R"("network.dns.disablePrefetch", true)",
    R"("network.dns.disablePrefetchFromHTTPS", true)",
    R"("network.prefetch-next", false)",
    R"("network.predictor.enabled", false)",
    R"("network.http.speculative-parallel-limit", 0)",
    R"("browser.urlbar.speculativeConnect.enabled", false)",
    R"("browser.places.speculativeConnect.enabled", false)",
    // captive portal and connectivity checks
    R"("network.captive-portal-service.enabled", false)",
    R"("captivedetect.canonicalURL", "")",
    R"("network.connectivity-service.enabled", false)",
    // telemetry and data reporting
    R"("toolkit.telemetry.enabled", false)",
    R"("toolkit.telemetry.unified", false)",
    R"("toolkit.telemetry.archive.enabled", false)",
    R"("toolkit.telemetry.server", "")",
    R"("toolkit.telemetry.shutdownPingSender.enabled", false)",
    R"("toolkit.telemetry.firstShutdownPing.enabled", false)",
    R"("toolkit.telemetry.newProfilePing.enabled", false)",
    R"("toolkit.telemetry.updatePing.enabled", false)",
    R"("toolkit.telemetry.bhrPing.enabled", false)",
    R"("datareporting.policy.dataSubmissionEnabled", false)",
    R"("datareporting.healthreport.uploadEnabled", false)",
    R"("datareporting.usage.uploadEnabled", false)",
    R"("browser.ping-centre.telemetry", false)",
    R"("browser.crashReports.unsubmittedCheck.enabled", false)",
    R"("browser.tabs.crashReporting.sendReport", false)",
    // updates: the browser, add-ons, search engines, media plugins
    R"("app.update.enabled", false)",
    R"("app.update.auto", false)",
    R"("app.update.disabledForTesting", true)",
    R"("extensions.update.enabled", false)",
    R"("extensions.systemAddon.update.enabled", false)",
    R"("extensions.getAddons.cache.enabled", false)",
    R"("browser.search.update", false)",
    R"("media.gmp-manager.url", "")",
    R"("media.gmp-manager.updateEnabled", false)",
    R"("media.gmp-provider.enabled", false)",
    R"("media.gmp-gmpopenh264.enabled", false)",
    R"("media.gmp-widevinecdm.enabled", false)",
    R"("media.gmp-widevinecdm.visible", false)",
    R"("media.eme.enabled", false)",
    // safe browsing
    R"("browser.safebrowsing.malware.enabled", false)",
    R"("browser.safebrowsing.phishing.enabled", false)",
    R"("browser.safebrowsing.downloads.enabled", false)",
    R"("browser.safebrowsing.downloads.remote.enabled", false)",
    R"("browser.safebrowsing.blockedURIs.enabled", false)",
    R"("browser.safebrowsing.provider.google.updateURL", "")",
    R"("browser.safebrowsing.provider.google4.updateURL", "")",
    R"("browser.safebrowsing.provider.mozilla.updateURL", "")",
    // remote settings (read only with MOZ_REMOTE_SETTINGS_DEVTOOLS, below), certificate checks, normandy
    R"("services.settings.server", "http://127.0.0.1:9/v1")",
    R"("security.OCSP.enabled", 0)",
    R"("security.remote_settings.crlite_filters.enabled", false)",
    R"("security.remote_settings.intermediates.enabled", false)",
    R"("app.normandy.enabled", false)",
    R"("app.normandy.api_url", "")",
    R"("app.shield.optoutstudies.enabled", false)",
    R"("messaging-system.rsexperimentloader.enabled", false)",
    // push
    R"("dom.push.enabled", false)",
    R"("dom.push.connection.enabled", false)",
    R"("dom.push.serverURL", "")",
    // first-run pages, the default-browser check, the new-tab page and its sponsored content
    R"("browser.startup.homepage_override.mstone", "ignore")",
    R"("startup.homepage_welcome_url", "")",
    R"("startup.homepage_welcome_url.additional", "")",
    R"("browser.aboutwelcome.enabled", false)",
    R"("trailhead.firstrun.didSeeAboutWelcome", true)",
    R"("browser.shell.checkDefaultBrowser", false)",
    R"("browser.startup.page", 0)",
    R"("browser.sessionstore.resume_from_crash", false)",
    R"("browser.newtab.preload", false)",
    R"("browser.newtabpage.enabled", false)",
    R"("browser.newtabpage.activity-stream.feeds.topsites", false)",
    R"("browser.newtabpage.activity-stream.feeds.section.topstories", false)",
    R"("browser.newtabpage.activity-stream.telemetry", false)",
    R"("browser.newtabpage.activity-stream.showSponsored", false)",
    R"("browser.newtabpage.activity-stream.showSponsoredTopSites", false)",
    R"("browser.newtabpage.activity-stream.unifiedAds.tiles.enabled", false)",
    R"("browser.newtabpage.activity-stream.unifiedAds.spocs.enabled", false)",
    R"("browser.topsites.contile.enabled", false)",
    R"("browser.urlbar.suggest.quicksuggest.sponsored", false)",
    R"("browser.urlbar.quicksuggest.enabled", false)",
    // the region, location, pocket, accounts
    R"("browser.region.update.enabled", false)",
    R"("browser.region.network.url", "")",
    R"("geo.enabled", false)",
    R"("geo.provider.network.url", "")",
    R"("extensions.pocket.enabled", false)",
    R"("identity.fxaccounts.enabled", false)",
};

} // namespace

FirefoxPage::FirefoxPage(int startMs)
{
    problem_ = start(startMs);
}

FirefoxPage::~FirefoxPage()
{
    const qint64 pid = process_.processId();
    if (pid <= 0)
        return;
    // Firefox leads a process group of its own (below): its content processes go with it, before the
    // profile they write to is removed.
    ::kill(-pid_t(pid), SIGKILL);
    process_.waitForFinished(10000);
    waitUntil([&] { return ::kill(-pid_t(pid), 0) != 0; }, 20000);
}

bool FirefoxPage::writeProfile()
{
    QByteArray userJs;
    for (const char* preference : preferences)
        userJs += QByteArray("user_pref(") + preference + ");\n";
    QFile file(profile_.filePath(QStringLiteral("user.js")));
    return file.open(QIODevice::WriteOnly) && file.write(userJs) == userJs.size();
}

QString FirefoxPage::start(int startMs)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    if (program.isEmpty())
        return QStringLiteral("firefox-esr is not installed (scripts/install-deps installs it)");
    if (!profile_.isValid() || !writeProfile())
        return QStringLiteral("the Firefox profile could not be written in %1").arg(profile_.path());
    server_.route("/", LocalHttpServer::page(pageHtml));
    server_.route("/ready", LocalHttpServer::content("", "text/plain"));
    server_.route("/text", LocalHttpServer::content("", "text/plain"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOZ_ENABLE_WAYLAND"), QStringLiteral("1"));
    environment.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    // A release build takes the profile's remote settings server only with this; without it, it asked
    // its own about 160 times a minute (through the refusing proxy).
    environment.insert(QStringLiteral("MOZ_REMOTE_SETTINGS_DEVTOOLS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own, for the end to reach its children; gone with the test process however it ends.
    process_.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process_.start(program, {QStringLiteral("-profile"), profile_.path(), QStringLiteral("-no-remote"),
        QStringLiteral("-new-instance"), server_.url(QStringLiteral("/")).toString()});
    if (!process_.waitForStarted(30000))
        return QStringLiteral("firefox-esr did not start: %1").arg(process_.errorString());
    const bool shown = waitUntil([&] {
        return process_.state() != QProcess::Running
            || (latestReport("/ready") && WlClipboard::focusedApplication() == QLatin1String("firefox-esr"));
    }, startMs);
    if (shown && process_.state() == QProcess::Running)
        return {};
    const QString output = QString::fromLocal8Bit(process_.readAll().right(2000));
    if (process_.state() != QProcess::Running)
        return QStringLiteral("firefox-esr ended before it showed the page (exit code %1); it said:\n%2")
            .arg(process_.exitCode()).arg(output);
    return QStringLiteral("firefox-esr did not show the page with its textarea focused within %1 s (page %2, "
                          "sway's focus on \"%3\"); it said:\n%4")
        .arg(startMs / 1000)
        .arg(latestReport("/ready") ? QStringLiteral("ready") : QStringLiteral("never reported"))
        .arg(WlClipboard::focusedApplication())
        .arg(output);
}

std::optional<std::pair<int, QByteArray>> FirefoxPage::latestReport(const QByteArray& path) const
{
    std::optional<std::pair<int, QByteArray>> latest;
    for (const LocalHttpServer::Request& request : server_.requests()) {
        if (request.path != path)
            continue;
        const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
        const int number = query.queryItemValue(QStringLiteral("n")).toInt();
        if (!latest || number > latest->first)
            latest.emplace(number, query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded).toUtf8());
    }
    return latest;
}

std::optional<QByteArray> FirefoxPage::nextText(int ms)
{
    std::optional<std::pair<int, QByteArray>> report;
    if (!waitUntil([&] { return (report = latestReport("/text")) && report->first > lastText_; }, ms))
        return std::nullopt;
    lastText_ = report->first;
    return report->second;
}
