#pragma once

#include <QWidget>

class SettingsLabel;
class QVBoxLayout;

// One section of a grouped settings form: an optional header above a rounded group that holds the
// section's rows, with a hairline between neighbouring rows.
class SettingsSection final : public QWidget {
    Q_OBJECT

public:
    // No header when `header` is empty. A clear section draws no group behind its rows.
    explicit SettingsSection(const QString& header, bool clear = false, QWidget* parent = nullptr);

    // Adds a row (a SettingRow, or any widget that spans the group) and answers it.
    template <typename Row>
    Row* add(Row* row)
    {
        addRow(row);
        return row;
    }
    void addRow(QWidget* row);

    QString header() const;
    QList<QWidget*> rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect groupRect() const;

    SettingsLabel* header_;
    QWidget* group_;
    QVBoxLayout* rowsLayout_;
    QList<QWidget*> rows_;
    bool clear_;
};
