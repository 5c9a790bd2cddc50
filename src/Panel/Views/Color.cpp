/*
 * Parses colour text into components where 1 is full strength, and converts them to QColor. Text
 * starting with "rgb" is read as a list of numbers, the rest as six or eight hex digits with an
 * optional "#". Parsing leaves large rgb components above 1; toQColor() brings them into range.
 */
#include "Panel/Views/Color.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool isNumberChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.';
}

// The numbers of a functional notation: every other character separates; pieces that are not a finite
// decimal ("1.2.3", ".") are skipped.
std::vector<double> functionalNumbers(QStringView text)
{
    std::vector<double> numbers;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && !isNumberChar(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && isNumberChar(text[i]))
            ++i;
        if (i == start)
            continue;
        bool ok = false;
        const double value = QLocale::c().toDouble(text.mid(start, i - start), &ok);
        if (ok && std::isfinite(value))
            numbers.push_back(value);
    }
    return numbers;
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

std::optional<Color> Color::fromHex(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.startsWith(u"rgb", Qt::CaseInsensitive)) {
        const std::vector<double> n = functionalNumbers(trimmed);
        if (n.size() < 3)
            return std::nullopt;
        // "rgb(255, 51, 0, 0.5)" gives 1, 0.2, 0 and 0.5; numbers after the fourth are ignored.
        return Color{n[0] / 255, n[1] / 255, n[2] / 255, n.size() == 3 ? 1.0 : std::min(n[3], 1.0)};
    }
    const QStringView digits = trimmed.startsWith(u'#') ? trimmed.mid(1) : trimmed;
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    uint32_t value = 0;
    for (QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        // Each digit adds four bits, so eight digits exactly fill the 32.
        value = (value << 4) | uint32_t(d);
    }
    auto byte = [&](int shift) { return double((value >> shift) & 0xff) / 255; };
    if (digits.size() == 6)
        return Color{byte(16), byte(8), byte(0), 1.0};
    // Opacity is the last pair here, whereas Qt's own eight-digit names put it first.
    return Color{byte(24), byte(16), byte(8), byte(0)};
}

QColor Color::toQColor() const
{
    // Finiteness is tested first because clamp would let NaN through; infinity becomes 0 as well.
    auto unit = [](double v) { return float(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(red), unit(green), unit(blue), unit(opacity));
}
