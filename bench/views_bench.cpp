// Painting the panel's small pieces offscreen: result rows (glyph, title, number or chevron), the footer, a link
// preview with its banner, a card surface and a cached symbol. Goal: a list card's 12 visible rows in
// under 2 ms on one core.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "Panel/FaviconIndex.h"
#include "Panel/Views/GlyphImages.h"
#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/LinkPreviewView.h"
#include "Panel/Views/LongTextView.h"
#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/PanelFooter.h"
#include "Panel/Views/PreviewPane.h"
#include "Panel/Views/ResultRow.h"
#include "Panel/ThumbnailCache.h"
#include "Platform/Fonts.h"
#include "Util/EnglishPlurals.h"

namespace {

// Height of a row in logical units. The canvas size and the row rectangles both derive from it, so
// twelve rows at 2.0 fill 12 * 36 * 2 = 864 device pixels.
constexpr double rowHeight = 36;
constexpr double dpr = 2.0; // a high-density screen: the heavier case

// Shared by the benchmarks that need pictures on disk. Members are destroyed in reverse order, so
// `images` goes before the `cache` it was built from, and `dir`, which deletes the files, goes
// last.
struct Fixture {
    QTemporaryDir dir;
    ThumbnailCache cache;
    std::unique_ptr<GlyphImages> images;
    std::vector<ClipItem> items;
    QString bannerPath;

    // Files the picture under the SHA-256 of its name, not of its pixels, so a name used twice
    // would overwrite the first file. The returned path is relative to `root`, the form in which
    // items carry it.
    static QString write(const QString& root, const QString& name, const QImage& image)
    {
        const QString hash = QString(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex());
        const QString relative = QStringLiteral("Thumbnails/%1/%2.png").arg(hash.left(2), hash);
        QDir().mkpath(root + "/Thumbnails/" + hash.left(2));
        image.save(root + "/" + relative, "PNG");
        return relative;
    }

    Fixture()
    {
        // The library root is set before any picture is requested, because the paths handed out by
        // write() are relative to it.
        cache.setLibrary(std::make_shared<const LibraryPaths>(LibraryPaths{dir.path()}));
        images = std::make_unique<GlyphImages>(cache);
        QImage picture(400, 300, QImage::Format_ARGB32);
        picture.fill(QColor(60, 120, 200));
        const QString thumb = write(dir.path(), "thumb", picture.scaled(80, 60));
        bannerPath = write(dir.path(), "banner", picture);
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(QColor(240, 90, 30));
        const QString iconPath = write(dir.path(), "icon", icon);
        FaviconIndex::merge({{"github.com", iconPath}}); // the site-icon index the rows read
        // Twelve kinds, one for each pass of the loop below. Index 3 has to stay a kind that gets
        // a thumbnail, since previewItem() takes its picture from items[3].
        const ItemKind kinds[] = {ItemKind::text, ItemKind::link, ItemKind::code, ItemKind::image, ItemKind::color,
            ItemKind::text, ItemKind::file, ItemKind::link, ItemKind::screenshot, ItemKind::app, ItemKind::text, ItemKind::code};
        for (int i = 0; i < 12; ++i) {
            ClipItem item;
            item.id = ClipItem::makeID();
            item.kind = kinds[i];
            // Default text, which links and colors replace below; the other kinds keep it.
            item.text = QStringLiteral("Row %1: a line of copied text long enough that it has to be cut at the end of the row").arg(i);
            if (item.kind == ItemKind::link) {
                item.text = QStringLiteral("https://github.com/example/project/pull/%1").arg(i);
                item.source.domain = "github.com";
            }
            if (item.kind == ItemKind::color)
                item.text = "#FF8000";
            if (item.kind == ItemKind::image || item.kind == ItemKind::screenshot)
                item.thumbnailPath = thumb;
            items.push_back(item);
        }
        // Warm the picture cache, as a shown list has it.
        QImage warm(16, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&warm);
        for (const ClipItem& item : items)
            images->image(item.id, item.thumbnailPath);
        images->image("icon", iconPath);
        p.end();
        // The callback is empty because only the decoded picture left in the cache matters here.
        cache.image(bannerPath, [](std::optional<QImage>) {});
        // Wait for the requested decodes, then deliver what they posted to this thread. Otherwise
        // that work could fall into the first timed iterations.
        cache.waitForDecodes();
        QCoreApplication::sendPostedEvents();
    }
};

Fixture& fixture()
{
    // Built on first use, which comes after main() has made the QApplication; a namespace-scope
    // object would be constructed before it.
    static Fixture f;
    return f;
}

void BM_ResultRows(benchmark::State& state)
{
    Fixture& f = fixture();
    const int rows = int(state.range(0));
    const Appearance a = Appearance::light();
    // Sized in device pixels: 1160 x 72 for one row, 1160 x 864 for twelve. The ratio set next
    // lets the painting code keep to logical coordinates.
    QImage canvas(QSize(580 * int(dpr), int(rows * rowHeight * dpr)), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        canvas.fill(a.windowBackground);
        // The painter lives for one iteration, so its setup and teardown are part of the measured
        // time.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < rows; ++i) {
            const ClipItem& item = f.items[size_t(i) % f.items.size()];
            // The first nine rows carry the numbers 1 to 9 and rows ten to twelve none, so the
            // twelve-row run covers both forms. The one-row run measures only the first row, with
            // its `i == 0` flag set.
            const ResultRow row{item, i == 0, i < 9 ? std::optional<int>(i + 1) : std::nullopt, false};
            paintResultRow(p, QRectF(0, i * rowHeight, 580, rowHeight), row, a, f.images.get(), item.id);
        }
    }
    state.SetLabel(rows == 1 ? "one row" : "a list card's visible rows");
}
BENCHMARK(BM_ResultRows)->Arg(1)->Arg(12)->Unit(benchmark::kMicrosecond);

void BM_Footer(benchmark::State& state)
{
    const Appearance a = Appearance::dark();
    // The state is built once, outside the loop, so only the fill and the painting are timed.
    const PanelFooter::State s{std::nullopt, PreviewPresentation::side, false, true, 1234, {}};
    QImage canvas(QSize(580 * int(dpr), 26 * int(dpr)), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        canvas.fill(a.windowBackground);
        QPainter p(&canvas);
        PanelFooter::paintFooter(p, QRectF(0, 0, 580, 26), s, a);
    }
}
BENCHMARK(BM_Footer)->Unit(benchmark::kMicrosecond);

void BM_LinkPreviewWithBanner(benchmark::State& state)
{
    Fixture& f = fixture();
    ClipItem item;
    item.id = ClipItem::makeID();
    item.kind = ItemKind::link;
    item.text = "https://news.example.com/2026/12/16/a-story";
    item.title = "A story about everything that happened today, told at some length";
    item.metadata = {{"siteName", "Example News"}, {"imageAspect", "1.91"},
        {"description", "What happened, told at length over several lines so that the limit of lines shows."}};
    item.thumbnailPath = f.bannerPath;
    LinkPreviewView view(f.cache);
    view.setPreview(LinkPreview{item, true, false});
    // The height follows from the content at this width, so the preview has to be set before the
    // view is sized, and the view sized before the canvas is.
    view.resize(388, view.heightForWidth(388));
    view.show();
    QCoreApplication::sendPostedEvents();
    QImage canvas(view.size() * int(dpr), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    // Argument 0 paints the same finished card again and again; argument 1 also hands the item
    // over anew each time. The difference between them is the cost of building the card.
    const bool rebuild = state.range(0) != 0;
    for (auto _ : state) {
        if (rebuild) // a new item's card: layout of every text, then the paint
            view.setPreview(LinkPreview{item, true, false});
        canvas.fill(Qt::white);
        // DrawChildren without DrawWindowBackground leaves out the view's own background, so the
        // white fill above stands in for it.
        view.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    state.SetLabel(rebuild ? "built and painted" : "painted");
}
BENCHMARK(BM_LinkPreviewWithBanner)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PanelSurface(benchmark::State& state)
{
    const Appearance a = Appearance::light();
    // Asked for with `true` whatever the argument, so the flat and elevated runs clear a canvas of
    // the same size and their times can be compared.
    const QMarginsF m = PanelChrome::surfaceMargins(true, a);
    QImage canvas(QSize(int((580 + m.left() + m.right()) * dpr), int((456 + m.top() + m.bottom()) * dpr)),
        QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        // Clears the previous pass; translucent pixels would otherwise build up from one iteration
        // to the next.
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        paintPanelSurface(p, QRectF(m.left(), m.top(), 580, 456), 24, state.range(0) != 0, a);
    }
    state.SetLabel(state.range(0) ? "elevated" : "flat");
}
BENCHMARK(BM_PanelSurface)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CachedGlyph(benchmark::State& state)
{
    QImage canvas(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    // One painter serves the whole loop, so its setup stays out of a figure this small.
    QPainter p(&canvas);
    for (auto _ : state)
        paintGlyph(p, QRectF(0, 0, 20, 20), u"text.alignleft", 13, GlyphWeight::Regular, Qt::black);
}
BENCHMARK(BM_CachedGlyph)->Unit(benchmark::kMicrosecond);

// An item of `kind` as the preview card shows it; `variant` makes a different item of the same kind.
ClipItem previewItem(ItemKind kind, int variant)
{
    ClipItem item;
    item.id = ClipItem::makeID();
    item.kind = kind;
    item.createdAt = 1700000000 - variant * 100;
    item.title = QStringLiteral("Item %1").arg(variant);
    switch (kind) {
    case ItemKind::text:
        item.text = QStringLiteral("A short note number %1 to paste somewhere else.").arg(variant);
        break;
    case ItemKind::code: {
        QString code;
        for (int i = 0; i < 400; ++i)
            code += QStringLiteral("    value_%1 = compute(%2, value_%3);\n").arg(i).arg(variant).arg(i + 1);
        item.text = code; // long: the text view with its windowed layout
        break;
    }
    case ItemKind::link:
        item.text = QStringLiteral("https://github.com/example/project/pull/%1").arg(variant);
        item.source.domain = "github.com";
        item.thumbnailPath = fixture().bannerPath;
        item.metadata = {{"siteName", "GitHub"}, {"description", "A pull request with a long description of its change."}};
        break;
    case ItemKind::image:
    case ItemKind::screenshot: item.thumbnailPath = fixture().items[3].thumbnailPath; break;
    case ItemKind::file: item.fileName = QStringLiteral("Report %1.pdf").arg(variant); break;
    // Variant 1 is odd and gives #FF8000, variant 2 gives #0080FF, so a change of selection also
    // changes the color.
    case ItemKind::color: item.text = variant % 2 ? "#FF8000" : "#0080FF"; break;
    case ItemKind::app: item.fileName = QStringLiteral("Editor %1").arg(variant); break;
    }
    return item;
}

// A selection change to the painted side card: the card takes the new item and is drawn whole.
// Goal: under 8 ms for every kind.
void BM_PreviewCardSelectionChange(benchmark::State& state)
{
    const ItemKind kind = ItemKinds::all[size_t(state.range(0))];
    state.SetLabel(ItemKinds::toText(kind).toStdString());
    PreviewPane pane({}, {});
    pane.resize(420, 456);
    pane.show();
    // Both items are made before timing and then alternate, so each apply() gets a different item
    // from the one shown and cannot pass as a repeat.
    const ClipItem items[] = {previewItem(kind, 1), previewItem(kind, 2)};
    QImage canvas(QSize(420, 456) * dpr, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    int i = 0;
    for (auto _ : state) {
        PreviewPane::Input input;
        input.item = items[i++ % 2];
        pane.apply(input);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        pane.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}
// DenseRange includes both ends: indexes 0 to 7 cover the eight kinds previewItem() handles. A new
// kind needs a case there and a wider range here.
BENCHMARK(BM_PreviewCardSelectionChange)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The longest time the main thread is held by laying out a 200,000-character paragraph: the text set
// (first screenful) and every later slice. Goal: no slice over 16 ms.
void BM_LongTextLongestSlice(benchmark::State& state)
{
    QString text;
    while (text.size() < 200000)
        text += QStringLiteral("clipboard history keeps everything you copied, word after word ");
    // The phrase is 63 characters, so the loop stops at 3175 * 63 = 200,025 and the last 25 are
    // cut. It holds no line break, which keeps the text one paragraph.
    text.truncate(200000);
    double longest = 0, total = 0;
    int slices = 0;
    for (auto _ : state) {
        // A new view each iteration, so layout starts from nothing; its construction and sizing
        // happen before the clock starts.
        LongTextView view;
        view.setFonts(Fonts::ui(13), Fonts::monospace(13));
        view.resize(560, 600);
        QElapsedTimer clock;
        clock.start();
        view.apply(text, false, 560);
        double first = clock.nsecsElapsed() / 1e6;
        double worst = first;
        double sum = first;
        // Starts at 1 because apply() counts as the first slice. Three layOutSlice() calls after
        // it give 4, including the last one, which returns false.
        int count = 1;
        for (bool more = !view.isLayoutComplete(); more; ++count) {
            clock.restart();
            more = view.layOutSlice();
            const double ms = clock.nsecsElapsed() / 1e6;
            worst = std::max(worst, ms);
            sum += ms;
        }
        // Reports the worst slice, in seconds as the library expects, so the time column is the
        // mean of the worst slices, while `longest_ms` is the maximum over all iterations.
        state.SetIterationTime(worst / 1000);
        longest = std::max(longest, worst);
        // Total and slice count are overwritten each time, so the counters show the last
        // iteration.
        total = sum;
        slices = count;
    }
    state.counters["longest_ms"] = longest;
    state.counters["total_ms"] = total;
    state.counters["slices"] = slices;
}
// The iteration count is fixed because the reported time is only one slice of the real work; a
// count chosen from it would make the run far longer.
BENCHMARK(BM_LongTextLongestSlice)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. A value
    // already in the environment is kept, so the benchmarks can run on a real screen.
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    EnglishPlurals::install();
    // Named families, set before any benchmark lays out text, keep the measurements from depending
    // on the desktop's font settings.
    Fonts::setFamilies(QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono"));
    // QApplication has already taken its own options out of argc and argv, so the benchmark
    // library parses what remains.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
