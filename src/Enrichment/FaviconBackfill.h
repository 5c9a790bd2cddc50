#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class ClipStore;

// Once per launch, fills in the site icons of the sites that clippings came from: for up to 12 source
// domains without a site-icon record, the site's "/favicon.ico", else the icon its home page declares.
// A site whose icon cannot be had is recorded as a miss and not offered again.
class FaviconBackfill {
public:
    static constexpr int hostLimit = 12;
    static constexpr double launchDelaySeconds = 8;

    // Returns at once. After the delay, starts one fetch per awaiting host, all side by side; `finished`
    // (optional) runs once every host is done.
    static void run(ClipStore& store, double delaySeconds = launchDelaySeconds, std::function<void()> finished = {});
    // The icon of one host: its conventional address, then its home page's icon; a miss is recorded.
    static void fetch(const QString& host, ClipStore& store, std::function<void()> finished = {});
    // One icon download; true when an icon was stored and recorded under `host`.
    static void tryFetch(const QUrl& url, const QString& host, ClipStore& store, std::function<void(bool)> completion);

private:
    static void start(ClipStore& store, std::function<void()> finished);
};
