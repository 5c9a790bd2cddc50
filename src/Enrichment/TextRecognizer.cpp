/*
 * Decodes an image at a bounded size, runs the thread's OCR engine on it and joins the non-blank
 * lines. Title suggestion is a separate step that works on any text.
 */
#include "Enrichment/TextRecognizer.h"

#include "Enrichment/ImageDecoding.h"
#include "Platform/OcrEngine.h"
#include "Util/Log.h"
#include "Util/TextUnits.h"

#include <algorithm>


namespace TextRecognizer {

namespace {

bool containsLetter(const QString& text)
{
    // Works on code points because a letter above U+FFFF is two surrogates in a QString, and
    // neither is a letter by itself.
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(), [](uint c) { return QChar::isLetter(char32_t(c)); });
}

bool hasTwoWords(const QString& line)
{
    return line.split(u' ', Qt::SkipEmptyParts).size() > 1;
}

} // namespace

std::optional<Result> recognizeText(const QByteArray& data)
{
    // The stored orientation is applied so that the engine sees the text upright.
    const QImage image = ImageDecoding::decode(data, maxPixels, true);
    if (image.isNull())
        return std::nullopt;
    const OcrEngine::Output output = OcrEngine::forCurrentThread().recognize(image);
    if (!output.error.isEmpty()) {
        Log::debug(Log::enrich(), "ocr failed: %s", qUtf8Printable(output.error));
        return std::nullopt;
    }
    QStringList lines;
    double sum = 0;
    for (const OcrEngine::Line& line : output.lines) {
        const QString trimmed = line.text.trimmed();
        if (trimmed.isEmpty())
            continue;
        lines << trimmed;
        sum += line.confidence;
    }
    if (lines.isEmpty())
        return std::nullopt;
    // Every line weighs the same whatever its length: 0.9 and 0.5 give 0.7. The check above rules
    // out a division by zero.
    return Result{lines.join(u'\n'), float(sum / lines.size())};
}

std::optional<QString> suggestedTitle(const QString& text)
{
    std::optional<QString> first;
    for (const QString& piece : TextUnits::nonEmptyLines(text)) {
        const QString line = piece.trimmed();
        if (TextUnits::hasFewerGraphemes(line, 4) || !TextUnits::hasFewerGraphemes(line, 61) || !containsLetter(line))
            continue;
        if (hasTwoWords(line))
            return line;
        // Kept only as a fallback: for "Settings" followed by "Open file" the second line wins.
        if (!first)
            first = line;
    }
    return first;
}

} // namespace TextRecognizer
