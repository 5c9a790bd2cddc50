#include "Panel/Views/RowTitle.h"

#include <QUrl>

namespace RowTitle {

std::optional<QString> linkAddress(const ClipItem& item)
{
    // The address as the user copied it (trimmed), not a normalised rendering of it.
    const QString text = trimmed(item.text.value_or(QString()));
    if (auto url = item.sourceURL()) {
        if (*url == QUrl(text, QUrl::StrictMode))
            return text;
        const QString page = trimmed(item.source.url.value_or(url->toString()));
        if (!page.isEmpty())
            return page;
    }
    if (!text.isEmpty())
        return text;
    return std::nullopt;
}

QString title(const ClipItem& item)
{
    if (item.kind != ItemKind::link)
        return item.displayTitle();
    return linkAddress(item).value_or(item.displayTitle());
}

} // namespace RowTitle
