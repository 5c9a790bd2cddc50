/*
 * Builds the load test's items by arithmetic on an index, so the same index gives the same content
 * on each run. item() picks the kind from the index's last digit, takes words, domains and source
 * applications from fixed lists by remainder, and gets longer texts from sentence(). The order of
 * those lists is part of the corpus: moving an entry changes the generated texts, and results no
 * longer compare with earlier runs.
 */
#include "Diagnostics/LoadTestCorpus.h"
#include "Util/WallClock.h"

namespace LoadTestCorpus {

namespace {

constexpr uint64_t multiplier = 6364136223846793005ull;
constexpr uint64_t increment = 1442695040888963407ull;

QString number(int64_t value) { return QString::number(value); }

} // namespace

// The size 26 is repeated as a literal remainder in sentence(), codeBlock() and item(), so a
// change of length has to be made there too.
const std::array<QString, 26>& words()
{
    static const std::array<QString, 26> list = {
        "clipboard", "paste", "history", "screenshot", "quarterly", "revenue", "swift", "func", "guard",
        "window", "panel", "preview", "search", "invoice", "meeting", "notes", "design", "shortcut",
        "keyboard", "lorem", "ipsum", "dolor", "amet", "release", "build", "signature",
    };
    return list;
}

const std::array<QString, 4>& domains()
{
    static const std::array<QString, 4> list = {
        "github.com", "apple.com", "news.ycombinator.com", "example.org",
    };
    return list;
}

const std::array<SourceContext, 4>& apps()
{
    static const std::array<SourceContext, 4> list = [] {
        std::array<SourceContext, 4> contexts;
        contexts[0].appName = QStringLiteral("Safari");
        contexts[0].appBundleID = QStringLiteral("com.apple.Safari");
        contexts[0].domain = domains()[1];
        contexts[1].appName = QStringLiteral("Xcode");
        contexts[1].appBundleID = QStringLiteral("com.apple.dt.Xcode");
        contexts[2].appName = QStringLiteral("Notes");
        contexts[2].appBundleID = QStringLiteral("com.apple.Notes");
        contexts[3].appName = QStringLiteral("Slack");
        contexts[3].appBundleID = QStringLiteral("com.tinyspeck.slackmacgap");
        return contexts;
    }();
    return list;
}

// The list mixes common and rare matches; "zzzqqq" occurs in no text that item() builds.
const QStringList& queries()
{
    static const QStringList list = {
        "a", "the", "func", "https", "swift", "screenshot", "quarterly revenue", "zzzqqq", "#1D", "lorem ipsum dolor",
    };
    return list;
}

QString sentence(uint64_t seed, int count)
{
    // Unsigned arithmetic wraps modulo 2^64, as the generator is defined.
    uint64_t state = seed * multiplier + 1;
    QStringList drawn;
    drawn.reserve(count);
    for (int i = 0; i < count; ++i) {
        state = state * multiplier + increment;
        // Takes the high bits because the low bits of such a generator repeat with short periods.
        // Seed 0 gives 908834774 after the shift on the first step, and 908834774 % 26 = 16 picks
        // "design".
        drawn << words()[(state >> 33) % 26];
    }
    return drawn.join(QLatin1Char(' '));
}

// The factor runs from 2 to 98. Seed 5 gives a function named "revenue" that multiplies by 7.
QString codeBlock(int64_t seed)
{
    return QStringList{
        "func " + words()[seed % 26] + "(_ value: Int) throws -> String {",
        "    guard value > 0 else { throw Failure.invalid }",
        "    let result = value * " + number(seed % 97 + 2),
        "    return \"\\(result)\"",
        "}",
    }.join(QLatin1Char('\n'));
}

ClipItem item(int64_t index, double createdAt)
{
    const int64_t a = index;
    const QString& word = words()[a % 26];
    ClipItem item;
    item.id = ClipItem::makeID();
    item.createdAt = createdAt;
    item.updatedAt = WallClock::now();
    item.source = apps()[a % 4];
    switch (a % 10) {
    case 0: case 1: case 2:
        item.kind = ItemKind::text;
        item.text = word + " " + sentence(uint64_t(a), 6 + int(a % 20));
        // Only indexes ending in 0, 1 or 2 get here, so the saved items are 0, 291, 582, 970 and
        // so on, not every 97th.
        item.isSaved = a % 97 == 0;
        break;
    case 3: case 4:
        item.kind = ItemKind::link;
        item.text = "https://" + domains()[a % 4] + "/" + word + "/" + number(a);
        break;
    case 5:
        item.kind = ItemKind::code;
        item.text = codeBlock(a);
        break;
    case 6:
        // The modulus is 0xFFFFFF, so pure white never comes up.
        item.kind = ItemKind::color;
        // Index 6 gives 15926610, which is "#F30552"; smaller values are padded with zeros to six
        // digits.
        item.text = QStringLiteral("#%1").arg((a * 2654435) % 16777215, 6, 16, QLatin1Char('0')).toUpper();
        break;
    case 7:
        item.kind = ItemKind::file;
        item.fileName = word + "-" + number(a) + ".pdf";
        item.text = "/Users/test/Documents/" + *item.fileName;
        item.byteSize = (a * 137) % 4000000;
        break;
    case 8:
        item.kind = ItemKind::screenshot;
        item.title = "Screenshot " + number(a);
        item.ocrText = sentence(uint64_t(7 * a), 40);
        item.byteSize = a % 800000 + 200000;
        break;
    default: {
        item.kind = ItemKind::text;
        // Reached by indexes ending in 9, so the long text comes at 499, 5,489 and then every
        // 4,990: 240 paragraphs of 45 words, the corpus's largest items.
        const int paragraphs = a % 499 == 0 ? 240 : 4;
        QStringList parts;
        for (int p = 0; p < paragraphs; ++p)
            parts << sentence(uint64_t(a + p), 45);
        item.text = parts.join(QStringLiteral("\n\n"));
        break;
    }
    }
    return item;
}

} // namespace LoadTestCorpus
