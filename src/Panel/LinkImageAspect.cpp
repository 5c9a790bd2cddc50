/*
 * Turns stored metadata text into a usable ratio: a pattern limits the spelling, the C locale
 * converts it whatever the user's locale, and anything missing or unusable falls back to the
 * default.
 */
#include "Panel/LinkImageAspect.h"

#include "Model/MetadataKeys.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

std::optional<double> LinkImageAspect::parse(const std::optional<QString>& text)
{
    // Strict: no blanks, no "inf" or "nan", no hexadecimal; QString::toDouble alone accepts all three.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!text || !plain.match(*text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(*text, &ok);
    // The pattern still lets "-2", "0" and "1e999" through, none of which is a positive finite
    // ratio.
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

double LinkImageAspect::of(const ClipItem& item)
{
    const auto it = item.metadata.find(MetadataKeys::imageAspect);
    return parse(it == item.metadata.end() ? std::nullopt : std::optional<QString>(it->second)).value_or(defaultAspect);
}
