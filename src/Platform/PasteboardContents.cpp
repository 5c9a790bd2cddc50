/*
 * Turns the status-bearing `read` of an implementation into simpler answers: bytes or none, and
 * decoded text or none. `text` tries the plain-text formats in a fixed order, returns the first
 * that decodes, and otherwise keeps the most telling reason for the failure.
 */
#include "Platform/PasteboardContents.h"

#include <QStringDecoder>

#include "Util/Log.h"

std::optional<QByteArray> PasteboardContents::data(const QString& type, qint64 maximumBytes) const
{
    PasteboardRead answer = read(type, maximumBytes);
    if (answer.status != PasteboardRead::Status::ok)
        return std::nullopt;
    return std::move(answer.bytes);
}

std::optional<QString> PasteboardContents::text(qint64 maximumBytes, PasteboardRead::Status* status) const
{
    using Status = PasteboardRead::Status;
    static const struct {
        const char* type;
        bool latin1;
    } formats[] = {
        {"text/plain;charset=utf-8", false}, {"UTF8_STRING", false}, {"text/plain", false}, {"STRING", true}};
    const QStringList offered = types();
    QStringList asked;
    Status why = Status::absent;
    bool malformed = false;
    for (const auto& format : formats) {
        const QString type = QLatin1String(format.type);
        // Formats that share an owner name hold the same bytes, so if the first was refused or
        // malformed, asking again under the second would only cost another wait.
        if (!offered.contains(type) || asked.contains(ownerName(type)))
            continue;
        asked << ownerName(type);
        PasteboardRead answer = read(type, maximumBytes);
        if (answer.status != Status::ok) {
            // A later failure replaces an earlier one, except that tooLarge stays: too large, then
            // refused, is reported as too large.
            if (why != Status::tooLarge)
                why = answer.status;
            continue;
        }
        // Every byte is a Latin-1 character, so this decoding cannot fail. Placed earlier in the
        // table, STRING would hide the UTF-8 formats after it and lose characters beyond Latin-1.
        if (format.latin1) {
            if (status)
                *status = Status::ok;
            return QString::fromLatin1(answer.bytes);
        }
        // Stateless, so that a sequence cut off at the end counts as an error too.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(answer.bytes);
        if (!decoder.hasError()) {
            if (status)
                *status = Status::ok;
            return text;
        }
        // Malformed text does not end the search, since a later format may still be good; the log
        // line is written only when none was.
        malformed = true;
        if (why != Status::tooLarge)
            why = Status::refused;
    }
    if (malformed)
        Log::info(Log::capture(), "clipboard text offered as UTF-8 is not UTF-8, and no other format holds it");
    if (status)
        *status = why;
    return std::nullopt;
}

bool PasteboardContents::isTextType(const QString& type)
{
    // X11 target names that carry text without a "text/" prefix; the comparison is case-sensitive.
    static const QStringList xNames = {"UTF8_STRING", "STRING", "TEXT", "C_STRING", "COMPOUND_TEXT"};
    return type.startsWith(QLatin1String("text/")) || xNames.contains(type);
}
