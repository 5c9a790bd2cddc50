/*
 * Builds the pane and keeps its figures current. readCounts is the hub: the constructor, refresh,
 * the repair timer and a finished clearing run it, and it updates the damaged-library section as
 * well. A picked retention goes into the settings and is then announced. Both destructive buttons
 * share one modal confirmation, whose nested event loop can outlast the pane, so its answer has a
 * third state for that. Clearing works on the shared pool and returns to the main queue before it
 * touches a widget.
 */
#include "App/Settings/HistorySettings.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include "Store/Settings.h"
#include "App/Settings/SettingRow.h"
#include "App/Settings/SettingsLabel.h"
#include "App/Settings/SettingsSection.h"
#include "App/Settings/SettingsStyle.h"
#include "App/Settings/StyledFocusRing.h"
#include "Store/ClipStore.h"
#include "Store/LibraryRecovery.h"
#include "Util/MainQueue.h"
#include "Util/ThreadPriority.h"

// The order matters: pickerIndex and the constructor both take index 3 as the entry after the
// divider, so adding or moving an entry means changing them too. Titles are only marked for
// translation here; the constructor translates them as it fills the picker.
const std::vector<HistorySettings::Retention>& HistorySettings::retentionChoices()
{
    static const std::vector<Retention> choices = {
        {QT_TR_NOOP("7 days"), 7}, {QT_TR_NOOP("30 days"), 30}, {QT_TR_NOOP("90 days"), 90}, {QT_TR_NOOP("Forever"), 0}};
    return choices;
}

namespace {

// The divider stands before the last choice, "Forever".
int pickerIndex(int choice)
{
    // A separator takes up a row of its own: choices 0 to 2 keep their index, row 3 is the
    // divider, and choice 3 lands on row 4.
    return choice < 3 ? choice : choice + 1;
}

} // namespace

// Searches by day count and answers the picker's row, not the choice's index: 30 gives row 1, 0
// gives row 4, and 45 gives none.
std::optional<int> HistorySettings::retentionRow(qint64 days)
{
    const auto& choices = retentionChoices();
    for (size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].days == days)
            return pickerIndex(int(i));
    }
    return std::nullopt;
}

QString HistorySettings::itemsDescription()
{
    return tr("Every copy counts here. The panel lists the newest ones and shows copies of the same content once, "
              "so it may count fewer.");
}

QString HistorySettings::itemCountText(qint64 count)
{
    return QLocale().toString(count);
}

QString HistorySettings::repairingText(qint64 keptSoFar)
{
    // Until something has been kept, the text leaves the number out rather than showing a zero.
    if (keptSoFar <= 0)
        return tr("Repairing your library…");
    // %Ln picks the plural form and writes the number in the locale's way; tr takes that number as
    // an int, hence the cast.
    return tr("Repairing your library… %Ln item(s) kept so far", nullptr, int(keptSoFar));
}

// Rounds to one decimal place, so 1,500,000 bytes read as 1.5 MB in an English locale.
QString HistorySettings::storageText(qint64 bytes)
{
    // Decimal units, as file managers count.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

HistorySettings::HistorySettings(ClipStore& store, Settings& settings, QWidget* parent)
    : SettingsForm(parent)
    , store_(store)
    , settings_(settings)
    , retentionDays_(settings.defaults().integerForKey(QString::fromLatin1(Settings::historyRetentionDaysKey)))
{
    picker_ = new QComboBox;
    picker_->setFixedWidth(130);
    StyledFocusRing::follow(*picker_);
    picker_->setAccessibleName(tr("Keep unpinned items for"));
    const auto& choices = retentionChoices();
    for (size_t i = 0; i < choices.size(); ++i) {
        if (i == 3)
            picker_->insertSeparator(picker_->count());
        // The day count travels as the item's data, which retentionPicked reads back, so rows need
        // no translation into choices there.
        picker_->addItem(tr(choices[i].title), choices[i].days);
    }
    // Index -1 leaves the picker blank when the stored number is not on offer; the stored number
    // itself stays as it is.
    picker_->setCurrentIndex(retentionRow(retentionDays_).value_or(-1));
    // Only the user's choice writes: building or showing the pane never does.
    connect(picker_, &QComboBox::activated, this, &HistorySettings::retentionPicked);
    addSection(tr("Retention"))
        ->addRow(new SettingRow(tr("Keep unpinned items for"),
                                tr("Pinned items never expire, however this is set."), {}, picker_));

    items_ = new SettingsLabel({}, 13, Fonts::Weight::Regular, SettingsLabel::Tone::secondary);
    storage_ = new SettingsLabel({}, 13, Fonts::Weight::Regular, SettingsLabel::Tone::secondary);
    SettingsSection* counts = addSection(tr("On this computer"));
    // The panel's count differs from this one: it says why.
    counts->addRow(new SettingRow(tr("Items"), itemsDescription(), {}, items_));
    counts->addRow(new SettingRow(tr("Storage"), {}, {}, storage_));

    clear_ = new QPushButton(tr("Clear…"));
    clear_->setAutoDefault(false);
    StyledFocusRing::follow(*clear_);
    // A copy of the button's palette with only the text colour changed; the removal button below
    // gets the same one.
    QPalette destructive = clear_->palette();
    destructive.setColor(QPalette::ButtonText, SettingsStyle::system(SettingsStyle::SystemColor::red, palette()));
    clear_->setPalette(destructive);
    connect(clear_, &QPushButton::clicked, this, &HistorySettings::confirmClear);
    addSection(tr("Reset"))
        ->addRow(new SettingRow(tr("Clear history"),
                                tr("Deletes every unpinned item and the files behind them. This cannot be undone."),
                                {}, clear_));

    // A repair keeps the damaged file beside the library; it still holds what was deleted since.
    removeDamaged_ = new QPushButton(removeButtonText());
    removeDamaged_->setAutoDefault(false);
    StyledFocusRing::follow(*removeDamaged_);
    removeDamaged_->setPalette(destructive);
    connect(removeDamaged_, &QPushButton::clicked, this, &HistorySettings::confirmRemoval);
    damagedRow_ = new SettingRow(tr("Damaged library"), {}, {}, removeDamaged_);
    damaged_ = addSection(tr("Kept after a repair"));
    damaged_->addRow(damagedRow_);
    repairTimer_ = new QTimer(this);
    repairTimer_->setInterval(500);
    connect(repairTimer_, &QTimer::timeout, this, &HistorySettings::readCounts);
    // Has to come last: it writes to both labels, the damaged section, its row and the timer,
    // which must all exist by then.
    readCounts();
}

// Shows the section only while there are damaged copies. Several copies share the one row: their
// names are joined into a list and their sizes added, so files of 1.5 MB and 2 MB are described as
// 3.5 MB together.
void HistorySettings::readDamagedCopies()
{
    const std::vector<LibraryRecovery::DamagedCopy> copies = LibraryRecovery::damagedCopies(store_.paths());
    damaged_->setVisible(!copies.empty());
    if (copies.empty())
        return;
    QStringList names;
    qint64 bytes = 0;
    for (const LibraryRecovery::DamagedCopy& copy : copies) {
        names << QFileInfo(copy.file).fileName();
        bytes += copy.bytes;
    }
    damagedRow_->setDescription(tr("%1 (%2), in the library folder. It still holds what you deleted after the repair.")
                                    .arg(QLocale().createSeparatedList(names), storageText(bytes)));
}

QString HistorySettings::itemsText() const
{
    return items_->text();
}

QString HistorySettings::storageText() const
{
    return storage_->text();
}

void HistorySettings::refresh()
{
    readCounts();
}

// Has two modes. During a repair it shows progress and keeps the timer running, so it is called
// again every 500 ms; the first call after the repair stops the timer and shows the real figures.
void HistorySettings::readCounts()
{
    // The items of a library under repair are not countable yet (the store may be on an interim library).
    if (store_.isRecovering()) {
        // Only the labels change here: itemCount() and storedBytes() go on answering with the
        // figures of the last read outside a repair.
        items_->setText(repairingText(store_.recoveredSoFar()));
        storage_->setText(storageText(store_.databaseSizeBytes()));
        // Starting a running timer merely begins its interval again, so repeated calls do not pile
        // up ticks.
        repairTimer_->start();
        readDamagedCopies();
        return;
    }
    repairTimer_->stop();
    itemCount_ = store_.count();
    storedBytes_ = store_.databaseSizeBytes();
    items_->setText(itemCountText(itemCount_));
    storage_->setText(storageText(storedBytes_));
    readDamagedCopies(); // a deletion removes them
}

void HistorySettings::retentionPicked(int row)
{
    const QVariant days = picker_->itemData(row);
    // The signal also comes when the current entry is picked again; that neither writes nor
    // announces anything.
    if (!days.isValid() || days.toLongLong() == retentionDays_)
        return;
    retentionDays_ = days.toLongLong();
    settings_.defaults().setInteger(QString::fromLatin1(Settings::historyRetentionDaysKey), retentionDays_);
    // Sent after the value is stored, so a listener that reads the settings now finds the new
    // number.
    settings_.notifyChanged();
}

namespace {

// A warning whose destructive button is `act`; Return and Escape both choose Cancel, which keeps things.
std::unique_ptr<QMessageBox> confirmation(QWidget* parent, const QString& title, const QString& text,
    const QString& detail, const QString& act)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setInformativeText(detail);
    // The role is what confirmed() looks for, so the button's wording can change freely.
    box->addButton(act, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

} // namespace

std::unique_ptr<QMessageBox> HistorySettings::makeConfirmation(QWidget* parent)
{
    return confirmation(parent, tr("Clear History"), tr("Clear all unpinned history?"),
        tr("Pinned items are kept. Everything else is deleted along with its files."), clearButtonText());
}

std::unique_ptr<QMessageBox> HistorySettings::makeRemovalConfirmation(QWidget* parent)
{
    return confirmation(parent, tr("Remove Damaged Library"), tr("Remove the damaged library the repair kept?"),
        tr("Whatever the repair could not read from it is gone for good. This cannot be undone."), removeButtonText());
}

std::optional<bool> HistorySettings::confirmed(std::unique_ptr<QMessageBox> made)
{
    // The dialog runs its own event loop: whatever goes meanwhile (the window, this pane) is not touched after.
    const Lifetime::Watch alive = lifetime_.watch();
    // The parent window may delete the box while it runs. A unique_ptr would then delete it a
    // second time, whereas the QPointer turns null.
    const QPointer<QMessageBox> box = made.release();
    box->exec();
    // A box that is gone counts as not chosen, as does Cancel, whose role is a different one.
    const bool chosen = box && box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole;
    delete box.data();
    // Tested before any member is used: an empty answer tells the caller that the pane no longer
    // exists and that it must return without touching it.
    if (!alive)
        return std::nullopt;
    return chosen;
}

void HistorySettings::confirmRemoval()
{
    const std::optional<bool> remove = confirmed(makeRemovalConfirmation(window()));
    // The first test covers a pane that is gone, the second a user who cancelled.
    if (!remove || !*remove)
        return;
    LibraryRecovery::removeDamagedCopies(store_.paths());
    readDamagedCopies();
}

void HistorySettings::confirmClear()
{
    // The event loop inside the dialog can deliver another request; the flag keeps a second dialog
    // from opening over the first.
    if (confirmingClear_)
        return;
    confirmingClear_ = true;
    const std::optional<bool> clear = confirmed(makeConfirmation(window()));
    // The flag is deliberately left alone here, since it went with the pane and writing it would
    // touch freed memory.
    if (!clear)
        return;
    confirmingClear_ = false;
    if (!*clear)
        return;
    // The deletion and the compaction run on the shared pool, a few items at a time, so the window
    // stays responsive meanwhile; "Clear…" waits for them, and the counts are read again once they end.
    // Shutting down waits for the pool before the store goes.
    clear_->setEnabled(false);
    // The worker reaches the store through this pointer and not through the pane, which may be
    // destroyed while the deletion runs.
    ClipStore* store = &store_;
    ThreadPriority::startOnSharedPool([this, store, alive = lifetime_.watch()] {
        store->deleteHistory(false);
        // Widgets may only be used on the GUI thread, so the rest is queued there, together with
        // the watch on the pane's lifetime.
        MainQueue::async(alive, [this] {
            clear_->setEnabled(true);
            readCounts();
            Q_EMIT cleared();
        });
    });
}
