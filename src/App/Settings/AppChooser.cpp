/*
 * Builds a modal picker over the installed applications and answers the identity of the one
 * picked. The constructor fills the list once, sorted by name; typing then only hides and shows
 * rows, so the list is never rebuilt. The list's current item is the choice, and both the Exclude
 * button and the final answer read it through `chosenIdentity()`.
 */
#include "App/Settings/AppChooser.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "App/Settings/ExcludedAppIcon.h"

AppChooser::AppChooser(const DesktopEntryIndex& index, QWidget* parent)
    : QDialog(parent)
    , search_(new QLineEdit(this))
    , list_(new QListWidget(this))
    , exclude_(nullptr)
{
    setWindowTitle(tr("Exclude an App"));
    resize(420, 460);
    search_->setPlaceholderText(tr("Search applications"));
    search_->setClearButtonEnabled(true);
    list_->setIconSize(QSize(16, 16));
    list_->setUniformItemSizes(true);

    // These pointers serve only inside the constructor: each row below takes its own copy of the
    // name and identity.
    std::vector<const DesktopEntryIndex::Entry*> shown;
    for (const auto& entry : index.entries()) {
        if (!entry.hidden && !entry.name.isEmpty())
            shown.push_back(&entry);
    }
    std::sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) {
        return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
    for (const auto* entry : shown) {
        auto* item = new QListWidgetItem(ExcludedAppIcon::icon(entry), entry->name, list_);
        // `filter()` and `chosenIdentity()` read the identity back from this role.
        item->setData(Qt::UserRole, entry->identity);
        // Identities come from files anyone can install: shown as they are, never as markup.
        item->setToolTip(Qt::convertFromPlainText(entry->identity));
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    exclude_ = buttons->addButton(tr("Exclude"), QDialogButtonBox::AcceptRole);
    exclude_->setDefault(true);
    exclude_->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(search_, &QLineEdit::textChanged, this, &AppChooser::filter);
    // A null current item, as when a query matches nothing, disables the button again.
    connect(list_, &QListWidget::currentItemChanged, this, [this] { exclude_->setEnabled(chosenIdentity().has_value()); });
    connect(list_, &QListWidget::itemActivated, this, [this] {
        if (chosenIdentity())
            accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    search_->setFocus();
}

bool AppChooser::matches(const DesktopEntryIndex::Entry& entry, const QString& query)
{
    // Each word may match in either field: "edit acme" finds "Superedit" with identity
    // "com.acme.superedit". An empty or blank query gives no words, so every entry matches.
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return entry.name.contains(word, Qt::CaseInsensitive) || entry.identity.contains(word, Qt::CaseInsensitive);
    });
}

void AppChooser::filter()
{
    const QString query = search_->text();
    QListWidgetItem* firstShown = nullptr;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        // A temporary entry rebuilt from the row, so that filtering goes through the same rule as
        // `matches()`.
        DesktopEntryIndex::Entry entry;
        entry.name = item->text();
        entry.identity = item->data(Qt::UserRole).toString();
        const bool shown = matches(entry, query);
        // Every row's visibility is settled before the current item moves, because that move makes
        // `chosenIdentity()` test whether the new item is hidden.
        item->setHidden(!shown);
        if (shown && !firstShown)
            firstShown = item;
    }
    // Return picks the best match, as a search field should.
    if (!list_->currentItem() || list_->currentItem()->isHidden())
        list_->setCurrentItem(firstShown);
}

std::optional<QString> AppChooser::chosenIdentity() const
{
    const QListWidgetItem* item = list_->currentItem();
    // A row hidden by the query does not count as chosen, even while it is still current.
    if (!item || item->isHidden())
        return std::nullopt;
    return item->data(Qt::UserRole).toString();
}

std::optional<QString> AppChooser::choose(const DesktopEntryIndex& index, QWidget* parent)
{
    AppChooser chooser(index, parent);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    return chooser.chosenIdentity();
}
