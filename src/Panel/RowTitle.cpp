#include "Panel/RowTitle.h"

#include "Paste/ItemActions.h"

namespace RowTitle {

QString title(const ClipItem& item)
{
    if (item.kind != ItemKind::link)
        return item.displayTitle();
    // The address as the user copied it (trimmed), not a normalised rendering of it.
    const QString text = trimmed(item.text.value_or(QString()));
    if (auto url = ItemActions::sourceURL(item)) {
        if (*url == QUrl(text, QUrl::StrictMode))
            return text;
        return trimmed(item.source.url.value_or(url->toString()));
    }
    if (!text.isEmpty())
        return text;
    return item.displayTitle();
}

} // namespace RowTitle
