/*
 * Names a command for logs by using its place in the enum as an index into a table.
 */
#include "Panel/PanelCommand.h"

QString PanelCommand::name() const
{
    static const char* const names[] = {"moveUp", "moveDown", "moveToTop", "moveToBottom", "openPreview",
        "closePreview", "toggleExpanded", "collapsePreview", "paste", "pastePlainText", "copy", "togglePin",
        "delete", "open", "escape", "dismiss"};
    // Handled first because its index, 16, lies past the table's last entry, 15.
    if (kind == Kind::quickPaste)
        return QStringLiteral("quickPaste(%1)").arg(position);
    return QString::fromLatin1(names[index()]);
}
