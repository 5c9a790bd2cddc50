#pragma once

#include <QDialog>
#include <optional>

#include "Platform/DesktopEntryIndex.h"

class QLineEdit;
class QListWidget;
class QPushButton;

// A searchable list of the installed applications, to pick one whose copies are never recorded. It
// answers the chosen application's identity (its desktop-file id), the same one the capture gate sees.
class AppChooser final : public QDialog {
    Q_OBJECT

public:
    explicit AppChooser(const DesktopEntryIndex& index, QWidget* parent = nullptr);

    // Runs the dialog; none when it is cancelled or nothing is chosen.
    static std::optional<QString> choose(const DesktopEntryIndex& index, QWidget* parent);

    // Whether an entry is listed for a query: its name or identity contains every word, ignoring case.
    static bool matches(const DesktopEntryIndex::Entry& entry, const QString& query);

    std::optional<QString> chosenIdentity() const;
    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    QPushButton* excludeButton() const { return exclude_; }

private:
    void filter();

    QLineEdit* search_;
    QListWidget* list_;
    QPushButton* exclude_;
};
