#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// Images that tests write themselves, encoded in the format named ("png", "jpeg", "tiff", "webp").
namespace ImageBytes {

QImage solid(int width, int height, const QColor& color, QImage::Format pixels = QImage::Format_ARGB32);
QByteArray encode(const QImage& image, const char* format);
QByteArray solidBytes(int width, int height, const QColor& color, const char* format = "png",
                      QImage::Format pixels = QImage::Format_ARGB32);

// Black text on white in a large sans-serif font, as a screenshot of a document would show it.
QImage renderedText(const QString& text, int pixelSize = 64);

// A PNG whose header declares `width` × `height` pixels, followed by a few bytes of pixel data.
QByteArray pngDeclaring(quint32 width, quint32 height);

// PNG bytes with a tEXt chunk `key` = `value` after the header, as the desktop's thumbnailers write them.
QByteArray pngWithText(const QByteArray& png, const QByteArray& key, const QByteArray& value);

// Decodes bytes as a test would look at them (no limits of the program's own).
QImage decoded(const QByteArray& bytes);

} // namespace ImageBytes
