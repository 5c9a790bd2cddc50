// The capture group: classification of bare texts, what the capture service stores, and privacy
// (excluded applications, pausing).
#include "Diagnostics/SelfTest.h"

#include <QUrl>

#include "Model/MetadataKeys.h"
#include "Store/Settings.h"
#include "Capture/CaptureService.h"
#include "Capture/ContentClassifier.h"
#include "Capture/ServiceIdentity.h"
#include "Store/ClipStore.h"
#include "Util/WallClock.h"

namespace SelfTest {

namespace {

// Checked twice, by the classifier as a bare text and by the capture service as a whole request,
// with the title "apple/swift" expected both times.
const QString repository = QStringLiteral("https://github.com/apple/swift");
const QString forumPost = QStringLiteral("https://www.reddit.com/r/macapps/comments/abc/beautiful_clipboard_ui/");
const QString designQuote = QStringLiteral("Design is how it works.");
// A 1 x 1 RGBA PNG of 70 bytes.
const char* const onePixelPNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP4z8DwHwAFAAH/VscvDQAAAABJRU5ErkJggg==";

// Leaves the kind, the data and the source at their defaults; callers fill in what their case
// needs. An empty `text` is for requests that carry bytes instead.
CaptureRequest request(const std::optional<QString>& text, bool isExplicit = false)
{
    CaptureRequest r;
    r.text = text;
    r.createdAt = WallClock::now();
    r.isExplicit = isExplicit;
    return r;
}

// A missing item and a missing key both give a null string, so the comparison at the caller fails
// as an ordinary check instead of at() throwing and ending the run.
QString metadata(const std::optional<ClipItem>& item, const QString& key)
{
    if (!item || !item->metadata.count(key))
        return QString();
    return item->metadata.at(key);
}

// Calls the classifier directly, without a store or a capture service, so a failure here points at
// the rules for texts and not at storing.
void classificationChecks()
{
    heading(QStringLiteral("Classification"));
    const auto kind = [](const QString& text) { return ContentClassifier::classify(text, std::nullopt); };
    expect(kind(repository) == ItemKind::link, QStringLiteral("bare URL is a link"));
    // Counterpart of the check above: an address inside a sentence must not turn the whole text
    // into a link.
    expect(kind(QStringLiteral("Read https://example.com later")) == ItemKind::text,
        QStringLiteral("prose mentioning a URL stays text"));
    expect(kind(QStringLiteral("#1D1D1F")) == ItemKind::color, QStringLiteral("hex is a color"));
    expect(kind(QStringLiteral("rgba(255, 0, 0, 0.5)")) == ItemKind::color, QStringLiteral("functional color recognised"));
    // The input has neither the "#" nor capitals; the normal form has both.
    expect(ContentClassifier::normalizedColor(QStringLiteral("1d1d1f")) == QStringLiteral("#1D1D1F"),
        QStringLiteral("color normalises to hex"));
    // Each digit is doubled and put in capitals: a, b, c become AA, BB, CC.
    expect(ContentClassifier::normalizedColor(QStringLiteral("#abc")) == QStringLiteral("#AABBCC"),
        QStringLiteral("shorthand hex expands"));
    // Several lines with braces and a return, set against the single sentence below that has to
    // stay text.
    const QString code = QStringLiteral("func capture(_ request: CaptureRequest) -> ClipItem? {\n"
                                        "    guard let item = build(request) else { return nil }\n"
                                        "    return item\n}");
    expect(kind(code) == ItemKind::code, QStringLiteral("swift source is code"));
    expect(kind(QStringLiteral("The best tools feel invisible until you need them.")) == ItemKind::text,
        QStringLiteral("a quote is not code"));
    expect(ContentClassifier::inferLanguage(QStringLiteral("const x = () => { console.log(x) }")) == QStringLiteral("javascript"),
        QStringLiteral("language inferred"));
    // The title comes from the address alone: the path "/apple/swift" without its leading slash.
    expect(ContentClassifier::provisionalTitle(QUrl(repository)) == QStringLiteral("apple/swift"),
        QStringLiteral("GitHub repo identity from URL"));
    // The last named segment, "beautiful_clipboard_ui", becomes words with a capital at the front;
    // the slash that ends the address must not lead to an empty title.
    expect(ContentClassifier::provisionalTitle(QUrl(forumPost)) == QStringLiteral("Beautiful clipboard ui"),
        QStringLiteral("Reddit post title from URL"));
    expect(ServiceIdentities::forDomain(QStringLiteral("github.com")) == ServiceIdentity::github,
        QStringLiteral("service identity resolved"));
    expect(ServiceIdentities::forDomain(QStringLiteral("news.ycombinator.com")) == ServiceIdentity::hackernews,
        QStringLiteral("multi-part domain resolved"));
}

// The steps build on each other: the item of the first capture is the one that the repeat and the
// explicit Save are measured against, so their order matters.
void storingChecks(ClipStore& store, CaptureService& capture)
{
    heading(QStringLiteral("Capture"));
    // The store may already hold items of earlier groups, so the counts below are compared with
    // this baseline and not with fixed numbers.
    const qint64 n = store.count();
    CaptureRequest r1 = request(designQuote);
    r1.source.appName = QStringLiteral("Firefox");
    r1.source.appBundleID = QStringLiteral("org.mozilla.firefox");
    r1.source.domain = QStringLiteral("essays.example.com");
    const std::optional<ClipItem> i1 = capture.captureSynchronously(r1);
    expect(i1.has_value(), QStringLiteral("text captured"));
    expect(i1 && i1->kind == ItemKind::text, QStringLiteral("captured as text"));
    expect(i1 && !i1->isSaved, QStringLiteral("automatic capture lands in history, not kept"));
    expect(store.count() == n + 1, QStringLiteral("exactly one item added"));

    // Same text and application as r1, but no domain and a time of its own; the request must still
    // count as a repeat and give no item.
    CaptureRequest r2 = request(designQuote);
    r2.source.appName = r1.source.appName;
    r2.source.appBundleID = r1.source.appBundleID;
    expect(!capture.captureSynchronously(r2), QStringLiteral("immediate duplicate suppressed"));
    expect(store.count() == n + 1, QStringLiteral("duplicate did not add a row"));

    // The same text a third time, now explicit. The answer has to be the first item, with its id,
    // marked as saved, so the suppression of repeats must not swallow an explicit request and the
    // count stays at n + 1.
    const std::optional<ClipItem> i3 = capture.captureSynchronously(request(designQuote, true));
    expect(i1 && i3 && i3->id == i1->id, QStringLiteral("explicit Save promotes the existing item"));
    expect(i3 && i3->isSaved, QStringLiteral("promotion marks it kept"));
    expect(store.count() == n + 1, QStringLiteral("promotion did not duplicate"));

    const std::optional<ClipItem> i4 = capture.captureSynchronously(request(repository));
    expect(i4 && i4->kind == ItemKind::link, QStringLiteral("URL captured as link"));
    // The request names no domain, so this one has to be taken from the host of the captured
    // address.
    expect(i4 && i4->source.domain == QStringLiteral("github.com"), QStringLiteral("domain extracted at capture time"));
    expect(i4 && i4->title == QStringLiteral("apple/swift"), QStringLiteral("provisional title assigned"));
    expect(metadata(i4, MetadataKeys::service) == QStringLiteral("github"), QStringLiteral("service identity stored"));

    const QByteArray png = QByteArray::fromBase64(onePixelPNG);
    // With no text to classify, the request itself states the kind and the type of its bytes.
    CaptureRequest r5 = request(std::nullopt);
    r5.kind = ItemKind::image;
    r5.data = png;
    r5.uti = QStringLiteral("public.png");
    const std::optional<ClipItem> i5 = capture.captureSynchronously(r5);
    expect(i5 && i5->kind == ItemKind::image, QStringLiteral("image captured"));
    expect(i5 && i5->blobPath.has_value(), QStringLiteral("image bytes stored as a blob"));
    // Reads the blob back through the path kept in the item and compares it byte for byte with
    // what was handed in.
    const bool intact = i5 && store.paths().contents(i5->blobPath) == png;
    expect(intact, QStringLiteral("image bytes are intact"));
    // Metadata values are strings, so the width of one pixel is compared as "1".
    expect(metadata(i5, MetadataKeys::width) == QStringLiteral("1"), QStringLiteral("pixel dimensions recorded"));
}

// Changes the settings shared by the whole run, so it must put them back: the exclusion list is
// restored from `before` and the pause is lifted, or captures in later groups could be refused.
void privacyChecks(Settings& settings, CaptureService& capture)
{
    heading(QStringLiteral("Privacy"));
    const QStringList before = settings.excludedBundleIDs();
    // The setter takes the whole list, so the existing entries are passed along with the new one
    // and stay in force.
    settings.setExcludedBundleIDs(before + QStringList{QStringLiteral("com.example.secret")});
    CaptureRequest secret = request(QStringLiteral("plover8"));
    secret.source.appBundleID = QStringLiteral("com.example.secret");
    expect(!capture.captureSynchronously(secret), QStringLiteral("excluded app is never captured"));
    expect(!settings.shouldCapture(QStringLiteral("org.keepassxc.KeePassXC")), QStringLiteral("password managers excluded by default"));
    // The same request again with only this flag changed, so the flag alone has to make the
    // difference.
    secret.isExplicit = true;
    expect(capture.captureSynchronously(secret).has_value(), QStringLiteral("explicit Save still works in an excluded app"));

    settings.pause(60);
    expect(settings.isPaused(), QStringLiteral("pause takes effect"));
    // The texts before, during and after the pause all differ, so a refusal here cannot be put
    // down to the suppression of repeats.
    expect(!capture.captureSynchronously(request(QStringLiteral("while paused"))), QStringLiteral("nothing captured while paused"));
    // Clearing the end time lifts the pause at once, so the group does not have to wait it out.
    settings.setPausedUntil(std::nullopt);
    expect(!settings.isPaused(), QStringLiteral("resume takes effect"));
    expect(capture.captureSynchronously(request(QStringLiteral("after resuming"))).has_value(), QStringLiteral("capture resumes"));
    settings.setExcludedBundleIDs(before);
}

} // namespace

// One capture service serves the storing and the privacy checks, over the store and settings of
// the run. This group attaches no enricher to it, so items are checked as capture itself returns
// them.
void captureChecks(ClipStore& store, Settings& settings)
{
    classificationChecks();
    CaptureService capture(store, settings);
    storingChecks(store, capture);
    privacyChecks(settings, capture);
}

} // namespace SelfTest
