#include "Platform/PasteboardContents.h"

std::optional<QByteArray> PasteboardContents::data(const QString& type, qint64 maximumBytes) const
{
    PasteboardRead answer = read(type, maximumBytes);
    if (answer.status != PasteboardRead::Status::ok)
        return std::nullopt;
    return std::move(answer.bytes);
}

std::optional<QString> PasteboardContents::text(qint64 maximumBytes) const
{
    const QStringList offered = types();
    for (const char* type : {"text/plain;charset=utf-8", "text/plain"}) {
        if (!offered.contains(QLatin1String(type)))
            continue;
        if (auto bytes = data(QLatin1String(type), maximumBytes))
            return QString::fromUtf8(*bytes); // invalid sequences become U+FFFD
    }
    return std::nullopt;
}

bool PasteboardContents::isTextType(const QString& type)
{
    static const QStringList xNames = {"UTF8_STRING", "STRING", "TEXT", "C_STRING", "COMPOUND_TEXT"};
    return type.startsWith(QLatin1String("text/")) || xNames.contains(type);
}
