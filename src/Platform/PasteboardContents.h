#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The answer to one read of a clipboard format.
struct PasteboardRead {
    enum class Status {
        ok,
        absent,   // not offered, or nobody owns the clipboard
        refused,  // offered, but the owner would not hand it over (or not as the kind of data it names)
        tooLarge, // above the byte limit of the read
        timedOut, // the owner fell silent, or took too long in all
    };
    Status status = Status::absent;
    QByteArray bytes; // when ok
};

// What the clipboard offers, read format by format. Formats are named by MIME type
// ("text/plain;charset=utf-8", "image/png", "text/uri-list") or by the marker names applications offer as
// they are ("x-kde-passwordManagerHint").
class PasteboardContents {
public:
    // A format larger than this is not read unless a read asks for less.
    static constexpr qint64 maximumReadBytes = 100LL * 1024 * 1024;

    virtual ~PasteboardContents() = default;

    // The formats offered now; empty when there is nothing or the owner does not answer in time.
    virtual QStringList types() const = 0;
    // One format's bytes, when there are at most `maximumBytes` of them.
    virtual PasteboardRead read(const QString& type, qint64 maximumBytes = maximumReadBytes) const = 0;
    // False once a read may answer with a later change's contents than the one these were taken for, as
    // the X11 clipboard answers for whoever owns it now (always true for the live ones).
    virtual bool isCurrent() const { return true; }
    // True once a read found the owner silent: these contents are not asked again.
    virtual bool ownerTimedOut() const { return false; }

    // The name the owner itself gave `type`: two formats of one name are the same bytes, read once.
    virtual QString ownerName(const QString& type) const { return type; }

    // One format's bytes; none when absent, larger than `maximumBytes`, refused or not sent in time.
    std::optional<QByteArray> data(const QString& type, qint64 maximumBytes = maximumReadBytes) const;
    // The plain text offered: the first of "text/plain;charset=utf-8", "UTF8_STRING" and "text/plain"
    // that is UTF-8, else "STRING" (Latin-1, as X11 defines it). None when no format holds text; then
    // `status` (when given) says why: absent, tooLarge when a text format was over `maximumBytes`,
    // refused when what was offered as UTF-8 is not (logged) or the owner refused it.
    std::optional<QString> text(qint64 maximumBytes = maximumReadBytes, PasteboardRead::Status* status = nullptr) const;
    bool hasType(const QString& type) const { return types().contains(type); }

    // True for the formats whose bytes are text, so that a reply of any other kind is no text.
    static bool isTextType(const QString& type);
};
