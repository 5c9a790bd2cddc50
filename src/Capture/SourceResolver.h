#pragma once

#include <QString>
#include <optional>

#include "Model/SourceContext.h"

class PasteboardContents;
struct FrontmostApplication;

// Where a clipping came from: the frontmost application and, for a web browser, the page it was
// copied from. Browsers name that page on the clipboard itself ("text/x-moz-url-priv",
// "chromium/x-source-url"); the page title is the browser window's title without the browser's name.
class SourceResolver {
public:
    // The frontmost application's name and identity; every field absent when nothing is in front.
    static SourceContext frontmostApp();
    static SourceContext context(const FrontmostApplication& application);
    static bool isBrowser(const std::optional<QString>& bundleID);
    // The address a browser put beside its copy, as offered (first line, trimmed); none when absent.
    // Reads the clipboard, so it belongs on the main thread.
    static std::optional<QString> sourceAddress(const PasteboardContents& contents);
    // The frontmost application's context, with the page when asked for, the application is a browser
    // and `sourceAddress` is an http or https address with a host. Safe on any thread.
    static SourceContext currentContext(bool includingBrowserPage, const std::optional<QString>& sourceAddress);
    // A browser window's title without the browser's own name; none when nothing is left.
    static std::optional<QString> pageTitle(const QString& windowTitle);
    static QString decodeSourceAddress(const QByteArray& bytes);
};
