/*
 * Lays a header label over a group widget and paints the group's rounded background and hairlines
 * on the section itself, behind the rows. addRow() puts a row into the group's layout, which
 * places it, and into rows_, which paintEvent() walks to find where the lines go.
 */
#include "App/Settings/SettingsSection.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "App/Settings/SettingsLabel.h"
#include "App/Settings/SettingsStyle.h"

namespace {

constexpr double groupRadius = 8;
constexpr int groupPaddingX = 12;
constexpr int groupPaddingY = 6;
constexpr int rowGap = 8; // each side of the hairline between rows

} // namespace

SettingsSection::SettingsSection(const QString& header, bool clear, QWidget* parent)
    : QWidget(parent)
    , header_(new SettingsLabel(header, 12, Fonts::Weight::Semibold, SettingsLabel::Tone::secondary, this))
    , group_(new QWidget(this))
    , rowsLayout_(new QVBoxLayout(group_))
    , clear_(clear)
{
    header_->setContentsMargins(groupPaddingX / 2, 0, 0, 0);
    header_->setVisible(!header.isEmpty());

    rowsLayout_->setContentsMargins(groupPaddingX, groupPaddingY, groupPaddingX, groupPaddingY);
    // Room for a one-pixel hairline with rowGap on each side: 2 * 8 + 1 = 17 pixels.
    rowsLayout_->setSpacing(2 * rowGap + 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(header_);
    layout->addWidget(group_);
}

QString SettingsSection::header() const
{
    // isHidden() tells whether the label itself was hidden, so the header is still answered while
    // the window is closed.
    return header_->isHidden() ? QString() : header_->text();
}

void SettingsSection::addRow(QWidget* row)
{
    // paintEvent() follows these bare pointers, so an added row must live as long as the section.
    rows_.append(row);
    rowsLayout_->addWidget(row);
    update();
}

QRect SettingsSection::groupRect() const
{
    return group_->geometry();
}

void SettingsSection::paintEvent(QPaintEvent*)
{
    if (clear_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the one-pixel outline falls on whole pixels and stays inside the
    // group.
    const QRectF group = QRectF(groupRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(group, groupRadius, groupRadius);
    painter.fillPath(path, SettingsStyle::groupFill(palette()));
    painter.setPen(QPen(SettingsStyle::separator(palette()), 1));
    painter.drawPath(path);
    // Hairlines halfway between neighbouring visible rows.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QWidget* previous = nullptr;
    for (const QWidget* row : rows_) {
        // A skipped row does not become the previous one, so its neighbours share a single line.
        if (row->isHidden())
            continue;
        if (previous) {
            // Row geometry is relative to the group. With one row's bottom() at 29 and the next
            // row's top() at 47, the line is at (29 + 47 + 1) / 2 = 38, the middle of the gap from
            // 30 to 46.
            const int y = group_->y() + (previous->geometry().bottom() + row->geometry().top() + 1) / 2;
            painter.drawLine(group_->x() + groupPaddingX, y, group_->x() + group_->width() - groupPaddingX, y);
        }
        previous = row;
    }
}
