#include "App/Settings/ExcludedAppList.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "App/Onboarding/FocusRing.h"
#include "App/Settings/AppChooser.h"
#include "App/Settings/ExcludedAppIcon.h"
#include "App/Settings/SettingsStyle.h"
#include "App/Settings/StyledFocusRing.h"
#include "Store/DefaultExclusions.h"

namespace {

// Words left out when a name is derived from an identity, compared in lower case.
const QStringList& skippedWords()
{
    static const QStringList words = {"com", "org", "net", "io", "in", "app", "desktop", "mac", "macos"};
    return words;
}

// Each white-space-separated word with its first letter in upper case and the rest in lower case.
QString capitalised(const QString& text)
{
    QString result = text.toLower();
    bool atWordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            atWordStart = true;
        } else if (atWordStart) {
            c = c.toUpper();
            atWordStart = false;
        }
    }
    return result;
}

constexpr int frameInset = 3;
constexpr int identitiesRole = Qt::UserRole + 1;
constexpr double cornerRadius = 6;

} // namespace

QString ExcludedAppList::derivedName(const QString& bundleID)
{
    QString longest;
    qsizetype longestLength = 0;
    for (const QString& part : bundleID.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (skippedWords().contains(part.toLower()))
            continue;
        // Counted in characters (code points), the first of equal length winning.
        const qsizetype length = part.toUcs4().size();
        if (length > longestLength) {
            longest = part;
            longestLength = length;
        }
    }
    if (longest.isEmpty())
        return bundleID;
    return longest.front().isLower() ? capitalised(longest) : longest;
}

QString ExcludedAppList::displayName(const QString& bundleID, const DesktopEntryIndex& index)
{
    if (const DesktopEntryIndex::Entry* entry = index.entry(bundleID); entry && !entry->name.isEmpty())
        return entry->name;
    // The defaults are named as they name themselves even where they are not installed.
    if (const DefaultExclusions::Application* known = DefaultExclusions::application(bundleID))
        return known->name;
    return derivedName(bundleID);
}

std::vector<QStringList> ExcludedAppList::applications(const QStringList& bundleIDs)
{
    // One application may carry several identities (a packaged build's and a plain one), and a hand
    // edit may list one twice: each application is one row, in the order it is first listed.
    std::vector<QStringList> rows;
    for (const QString& id : bundleIDs) {
        const DefaultExclusions::Application* known = DefaultExclusions::application(id);
        const auto same = std::find_if(rows.begin(), rows.end(), [&](const QStringList& row) {
            return row.front() == id || (known && known->ids.contains(row.front()));
        });
        if (same == rows.end())
            rows.push_back({id});
        else if (!same->contains(id))
            same->append(id);
    }
    return rows;
}

ExcludedAppList::ExcludedAppList(QStringList bundleIDs, std::function<void(const QStringList&)> onChange,
                                 const DesktopEntryIndex& index, QWidget* parent)
    : QWidget(parent)
    , bundleIDs_(std::move(bundleIDs))
    , onChange_(std::move(onChange))
    , index_(index)
    , chooser_([this](QWidget* parent) { return AppChooser::choose(index_, parent); })
    , list_(new QListWidget(this))
    , add_(new QToolButton(this))
    , remove_(new QToolButton(this))
{
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setIconSize(QSize(ExcludedAppIcon::size, ExcludedAppIcon::size));
    list_->setFixedHeight(listHeight - 2 * frameInset);
    list_->setSpacing(1);
    // The frame behind the list is painted here; the list itself stays clear.
    QPalette clear = list_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(clear);
    // The list's focus is drawn here, on its frame.
    list_->installEventFilter(this);

    for (QToolButton* button : {add_, remove_}) {
        button->setAutoRaise(true);
        button->setFont(SettingsStyle::font(14, Fonts::Weight::Medium));
        button->setFixedSize(22, 20);
        StyledFocusRing::follow(*button);
    }
    add_->setText(QStringLiteral("+"));
    add_->setToolTip(tr("Add an app to exclude"));
    add_->setAccessibleName(tr("Add"));
    remove_->setText(QStringLiteral("−"));
    remove_->setToolTip(tr("Stop excluding the selected app"));
    remove_->setAccessibleName(tr("Remove"));
    remove_->setEnabled(false);
    connect(add_, &QToolButton::clicked, this, &ExcludedAppList::addApp);
    connect(remove_, &QToolButton::clicked, this, &ExcludedAppList::removeSelected);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { remove_->setEnabled(selection().has_value()); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* framed = new QVBoxLayout;
    framed->setContentsMargins(frameInset, frameInset, frameInset, frameInset);
    framed->addWidget(list_);
    layout->addLayout(framed);
    layout->addLayout(buttons);
    rebuildRows();
}

std::optional<QString> ExcludedAppList::selection() const
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.front()->data(Qt::UserRole).toString();
}

void ExcludedAppList::rebuildRows()
{
    const std::optional<QString> selected = selection();
    list_->clear();
    for (const QStringList& ids : applications(bundleIDs_)) {
        // Identities come from an editable setting: shown as plain text, looked up only by exact name.
        // The row shows the first of its identities that is installed.
        const auto installed = std::find_if(ids.begin(), ids.end(), [&](const QString& id) { return index_.entry(id); });
        const QString& shown = installed != ids.end() ? *installed : ids.front();
        const QString name = displayName(shown, index_);
        auto* item = new QListWidgetItem(ExcludedAppIcon::icon(index_.entry(shown), palette(), name), name, list_);
        item->setData(Qt::UserRole, ids.front());
        item->setData(identitiesRole, ids);
        item->setToolTip(Qt::convertFromPlainText(ids.join(QLatin1Char('\n'))));
        if (selected == ids.front() && !list_->currentItem())
            list_->setCurrentItem(item);
    }
    remove_->setEnabled(selection().has_value());
}

void ExcludedAppList::addApp()
{
    const std::optional<QString> id = chooser_ ? chooser_(window()) : std::nullopt;
    if (!id || id->isEmpty() || bundleIDs_.contains(*id, Qt::CaseSensitive))
        return;
    bundleIDs_.append(*id);
    rebuildRows();
    list_->scrollToItem(list_->item(list_->count() - 1));
    if (onChange_)
        onChange_(bundleIDs_);
}

void ExcludedAppList::removeSelected()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    // Every identity of the application goes, and every copy of each.
    for (const QString& id : selected.front()->data(identitiesRole).toStringList())
        bundleIDs_.removeAll(id);
    list_->clearSelection();
    list_->setCurrentItem(nullptr);
    rebuildRows();
    if (onChange_)
        onChange_(bundleIDs_);
}

void ExcludedAppList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        rebuildRows();
    QWidget::changeEvent(event);
}

bool ExcludedAppList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void ExcludedAppList::paintEvent(QPaintEvent*)
{
    // The list's frame: the text background under a rounded 1-point border in the separator colour.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(list_->geometry().adjusted(-frameInset, -frameInset, frameInset, frameInset)).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(path, palette().color(QPalette::Base));
    painter.setPen(QPen(SettingsStyle::separator(palette()), 1));
    painter.drawPath(path);
    // The list holds the focus: the ring, inside the frame, around the rows.
    if (list_->hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(list_->geometry().adjusted(-frameInset, -frameInset, frameInset, frameInset)),
                            cornerRadius, cornerRadius);
        FocusRing::paint(painter, ring, StyledFocusRing::colour(palette()));
    }
}
