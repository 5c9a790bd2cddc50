#pragma once

#include <QMessageBox>
#include <functional>

#include "App/Settings/SettingsForm.h"
#include "Util/Lifetime.h"

class ClipStore;
class QComboBox;
class QPushButton;
class QTimer;
class Settings;
class SettingRow;
class SettingsLabel;
class SettingsSection;

// The History pane: how long unpinned items are kept, how many items the library holds and how large
// its database file is, and clearing the unpinned history after a confirmation.
class HistorySettings final : public SettingsForm {
    Q_OBJECT

public:
    // The retention picker's entries and what "historyRetentionDays" holds for each; 0 keeps everything.
    struct Retention {
        const char* title;
        int days;
    };
    static const std::vector<Retention>& retentionChoices();
    // The picker's row for a stored number of days; none (a blank picker) for a number it does not offer.
    static std::optional<int> retentionRow(qint64 days);

    // Under the count: why the panel may count fewer items.
    static QString itemsDescription();
    static QString itemCountText(qint64 count);
    // The "Items" row while a repair of the library runs: what the store holds then is not the library.
    static QString repairingText(qint64 keptSoFar);
    static QString storageText(qint64 bytes);

    HistorySettings(ClipStore& store, Settings& settings, QWidget* parent = nullptr);

    qint64 retentionDays() const { return retentionDays_; }
    qint64 itemCount() const { return itemCount_; }
    qint64 storedBytes() const { return storedBytes_; }
    QComboBox* retentionPicker() const { return picker_; }
    QPushButton* clearButton() const { return clear_; }
    // The damaged library a repair set aside, while there is one: its name, its size and its removal.
    SettingsSection* damagedSection() const { return damaged_; }
    SettingRow* damagedRow() const { return damagedRow_; }
    QPushButton* removeDamagedButton() const { return removeDamaged_; }
    QString itemsText() const;
    QString storageText() const;

    // Builds the confirmation; "Clear History" is destructive, Cancel is the default and escape button.
    static std::unique_ptr<QMessageBox> makeConfirmation(QWidget* parent);
    static QString clearButtonText() { return tr("Clear History"); }
    // The same for removing the damaged library a repair kept, whose "Remove" is destructive.
    static std::unique_ptr<QMessageBox> makeRemovalConfirmation(QWidget* parent);
    static QString removeButtonText() { return tr("Remove"); }

Q_SIGNALS:
    // A clearing the user confirmed has ended and the counts show what remains.
    void cleared();

protected:
    void refresh() override;

private:
    void retentionPicked(int row);
    void confirmClear();
    void confirmRemoval();
    // Shows `box` and answers whether its destructive button was chosen; none when the pane went meanwhile.
    std::optional<bool> confirmed(std::unique_ptr<QMessageBox> box);
    void readCounts();
    void readDamagedCopies();

    ClipStore& store_;
    Settings& settings_;
    qint64 retentionDays_;
    qint64 storedBytes_ = 0;
    qint64 itemCount_ = 0;
    bool confirmingClear_ = false;
    QComboBox* picker_;
    SettingsLabel* items_;
    SettingsLabel* storage_;
    QPushButton* clear_;
    SettingsSection* damaged_;
    SettingRow* damagedRow_;
    QPushButton* removeDamaged_;
    QTimer* repairTimer_; // reads the counts again while a repair runs, and once it has ended
    Lifetime lifetime_; // watched across the confirmation's own event loop
};
