/*
 * Maps item kinds to their text through one switch, which the reverse lookup and the title word
 * both reuse, so the three cannot disagree.
 */
#include "Model/ItemKind.h"

namespace ItemKinds {

QString toText(ItemKind kind)
{
    switch (kind) {
    case ItemKind::text: return QStringLiteral("text");
    case ItemKind::code: return QStringLiteral("code");
    case ItemKind::link: return QStringLiteral("link");
    case ItemKind::image: return QStringLiteral("image");
    case ItemKind::screenshot: return QStringLiteral("screenshot");
    case ItemKind::file: return QStringLiteral("file");
    case ItemKind::color: return QStringLiteral("color");
    case ItemKind::app: return QStringLiteral("app");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return QStringLiteral("text");
}

std::optional<ItemKind> fromText(const QString& text)
{
    for (ItemKind kind : all)
        if (toText(kind) == text)
            return kind;
    return std::nullopt;
}

QString word(ItemKind kind)
{
    QString name = toText(kind);
    // toText never returns an empty string, so index 0 exists.
    name[0] = name[0].toUpper();
    return name;
}

} // namespace ItemKinds
