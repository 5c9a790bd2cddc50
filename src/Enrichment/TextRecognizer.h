#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reads the text in an image and suggests a short title from it. Stateless; any thread may call.
namespace TextRecognizer {

constexpr int maxPixels = 2400;

struct Result {
    QString text;     // the recognised lines, trimmed, joined by line feeds
    float confidence; // mean confidence of those lines, 0 to 1
};

// None when the bytes are no image, nothing was read, or recognition failed ("ocr failed: %s").
std::optional<Result> recognizeText(const QByteArray& data);

// The first line of 4 to 60 characters with a letter and at least two words, else the first such
// line of one word; none when no line qualifies.
std::optional<QString> suggestedTitle(const QString& text);

} // namespace TextRecognizer
