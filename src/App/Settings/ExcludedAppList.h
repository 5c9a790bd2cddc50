#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/DesktopEntryIndex.h"

class QListWidget;
class QToolButton;

// The editor of the applications whose copies are never recorded: a framed list of each excluded
// application with its icon and name, "+" to add an installed application, "−" to remove the selected
// one. It edits its own copy of the list and reports every change through `onChange`; storing the
// list is the pane's work.
class ExcludedAppList final : public QWidget {
    Q_OBJECT

public:
    using Chooser = std::function<std::optional<QString>(QWidget* parent)>;
    static constexpr int listHeight = 132;

    ExcludedAppList(QStringList bundleIDs, std::function<void(const QStringList&)> onChange,
                    const DesktopEntryIndex& index = DesktopEntryIndex::shared(), QWidget* parent = nullptr);

    // The name shown for an identity: the installed application's name, else one derived from the id.
    static QString displayName(const QString& bundleID, const DesktopEntryIndex& index = DesktopEntryIndex::shared());
    // The name derived from an identity alone ("com.acme.superedit" gives "Superedit").
    static QString derivedName(const QString& bundleID);
    // The listed identities grouped by application, one group per row, in the order first listed.
    static std::vector<QStringList> applications(const QStringList& bundleIDs);

    QStringList bundleIDs() const { return bundleIDs_; }
    // The first identity of the selected application.
    std::optional<QString> selection() const;
    // How "+" picks an application; the searchable list of installed applications unless replaced.
    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

    QListWidget* list() const { return list_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* removeButton() const { return remove_; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void addApp();
    void removeSelected();
    void rebuildRows();

    QStringList bundleIDs_;
    std::function<void(const QStringList&)> onChange_;
    const DesktopEntryIndex& index_;
    Chooser chooser_;
    QListWidget* list_;
    QToolButton* add_;
    QToolButton* remove_;
};
