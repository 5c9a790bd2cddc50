#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <optional>

#include "Support/LocalHttpServer.h"

// Firefox ESR as a Wayland client, showing a page of the test's own server (127.0.0.1) whose textarea has
// the focus and reports its whole text back on each change. It runs in a fresh profile of its own that
// turns off every background connection and sends whatever is not on loopback to a proxy on 127.0.0.1
// that is not there, so it reaches no other address. Firefox and its children are ended and the profile
// removed when the object goes.
class FirefoxPage {
public:
    // Waits up to `startMs` for the page to report its textarea focused and sway to focus the window.
    explicit FirefoxPage(int startMs = 120000);
    ~FirefoxPage();
    FirefoxPage(const FirefoxPage&) = delete;
    FirefoxPage& operator=(const FirefoxPage&) = delete;

    // Empty once the page is shown with its textarea focused; else what went wrong, for the test to say.
    const QString& problem() const { return problem_; }
    // The textarea's text as the page reports it next, waiting up to `ms`; none when no report came.
    std::optional<QByteArray> nextText(int ms);

private:
    // The text of the page's latest report to `path` and its number; none before the first.
    std::optional<std::pair<int, QByteArray>> latestReport(const QByteArray& path) const;
    bool writeProfile();
    QString start(int startMs);

    LocalHttpServer server_;
    QTemporaryDir profile_;
    QProcess process_;
    QString problem_;
    int lastText_ = 0;
};
