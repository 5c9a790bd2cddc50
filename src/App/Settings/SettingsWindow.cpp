#include "App/Settings/SettingsWindow.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Onboarding/WindowKeys.h"
#include "App/Settings/AboutSettings.h"
#include "App/Settings/GeneralSettings.h"
#include "App/Settings/HistorySettings.h"
#include "App/Settings/PaneLabel.h"
#include "Platform/SessionSummary.h"
#include "Platform/Wayland/WaylandPasteboard.h"
#include "App/Settings/PrivacySettings.h"
#include "Store/Settings.h"
#include "App/Settings/SettingsLabel.h"
#include "App/Settings/SettingsStyle.h"
#include "App/Settings/StyledFocusRing.h"
#include "Platform/Accessibility.h"
#include "Platform/Workspace.h"

SettingsWindow::SettingsWindow(ClipStore& store, Settings& settings, SettingsDelegate* delegate,
                               std::shared_ptr<Accessibility> accessibility, QWidget* parent)
    // A dialog, so that tiling window managers float it at its own size (sway 1.7 tiled the normal window
    // it was to the whole output); still resizable, with the buttons of a normal window.
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , store_(store)
    , settings_(settings)
    , delegate_(delegate)
    , accessibility_(std::move(accessibility))
    , sidebarColumn_(new QWidget(this))
    , sidebar_(new QListWidget(sidebarColumn_))
    , menuButton_(new QToolButton(this))
    , heading_(new SettingsLabel(QString(), 17, Fonts::Weight::Semibold))
    , detail_(new QScrollArea(this))
{
    setWindowTitle(tr("Tavrix Settings"));
    setMinimumSize(minimumWidth, minimumHeight);

    sidebar_->setItemDelegate(new PaneLabel(sidebar_));
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar_->setAccessibleName(tr("Settings"));
    for (SettingsPane pane : SettingsPanes::all()) {
        auto* item = new QListWidgetItem(SettingsPanes::title(pane), sidebar_);
        item->setData(Qt::UserRole, SettingsPanes::rawValue(pane));
    }
    sidebar_->setCurrentRow(0);
    connect(sidebar_, &QListWidget::itemSelectionChanged, this, &SettingsWindow::selectionChanged);

    // Without status icons on this desktop, the status menu is reached from here.
    menuButton_->setText(tr("Tavrix Menu"));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    StyledFocusRing::follow(*menuButton_);
    auto* menu = new QMenu(menuButton_);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        if (delegate_)
            delegate_->rebuildMenu(menu);
    });
    menuButton_->setMenu(menu);
    showMenuButtonIfNeeded();

    QPalette clear = sidebar_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    sidebar_->setPalette(clear);
    sidebarColumn_->setMinimumWidth(190);
    sidebarColumn_->setMaximumWidth(240);
    sidebarColumn_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* sidebarLayout = new QVBoxLayout(sidebarColumn_);
    sidebarLayout->setContentsMargins(0, 24, 0, 10);
    sidebarLayout->addWidget(sidebar_, 1);
    sidebarLayout->addWidget(menuButton_, 0, Qt::AlignHCenter);

    detail_->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own: focused, a frameless scroll area shows nothing. Tab goes on to the pane's
    // controls, and the area scrolls to the one that takes the focus.
    detail_->setFocusPolicy(Qt::NoFocus);
    detail_->setWidgetResizable(true);
    detail_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* detailColumn = new QWidget(this);
    auto* detailLayout = new QVBoxLayout(detailColumn);
    detailLayout->setContentsMargins(0, 16, 0, 0);
    detailLayout->setSpacing(6);
    heading_->setContentsMargins(20, 0, 20, 0);
    detailLayout->addWidget(heading_);
    detailLayout->addWidget(detail_, 1);

    // The sidebar starts 200 points wide; the user may drag it between 190 and 240.
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->addWidget(sidebarColumn_);
    split->addWidget(detailColumn);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({200, defaultWidth - 200});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    auto* closeAction = new QAction(this);
    closeAction->setShortcut(QKeySequence::Close);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);
    // Ctrl+, here brings this window forward, as it does from anywhere else.
    WindowKeys::install(*this, [this] {
        raise();
        activateWindow();
    });

    restoreFrame();
    showPane();
}

QString SettingsWindow::heading() const
{
    return pane_ ? SettingsPanes::title(*pane_) : tr("Settings");
}

void SettingsWindow::selectPane(std::optional<SettingsPane> pane)
{
    if (!pane) {
        sidebar_->clearSelection();
        return;
    }
    const auto& all = SettingsPanes::all();
    sidebar_->setCurrentRow(int(std::find(all.begin(), all.end(), *pane) - all.begin()));
}

void SettingsWindow::selectionChanged()
{
    const QList<QListWidgetItem*> selected = sidebar_->selectedItems();
    const std::optional<SettingsPane> pane =
        selected.isEmpty() ? std::nullopt : SettingsPanes::fromRawValue(selected.front()->data(Qt::UserRole).toString());
    if (pane == pane_ && current_)
        return;
    pane_ = pane;
    showPane();
}

SettingsForm* SettingsWindow::buildPane(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::history:
        return new HistorySettings(store_, settings_);
    case SettingsPane::privacy:
        return new PrivacySettings(settings_, Workspace::shared().seesEveryApplication(),
                                   SessionSummary::currentFrontWindowNote().value_or(QString()));
    case SettingsPane::about:
        return new AboutSettings(accessibility_ && accessibility_->isTrusted(), settings_.isPaused(), settings_,
                                 accessibility_);
    case SettingsPane::general:
        break;
    }
    auto* general = new GeneralSettings(settings_, delegate_, accessibility_);
    general->setMissedCopies([] {
        // While the Wayland connection is down, that is what is missed; once it is up, the compositor's
        // offers say, and they do not change while Tavrix runs.
        if (std::optional<QString> notice = SessionSummary::currentConnectionNotice())
            return notice;
        // Not `current()`: its portal questions could hold the pane up for seconds.
        static const std::optional<QString> missedCopies = SessionSummary::missedCopies(SessionSummary::desktopFacts());
        const std::optional<QString> interruption = WaylandPasteboard::interruption();
        if (interruption && missedCopies)
            return std::optional<QString>(*interruption + QLatin1Char(' ') + *missedCopies);
        return interruption ? interruption : missedCopies;
    });
    return general;
}

void SettingsWindow::showPane()
{
    // The old pane is hidden before it goes, so a recording in it ends and gives the shortcut back.
    if (QWidget* old = detail_->takeWidget()) {
        old->hide();
        delete old;
    }
    current_ = buildPane(pane_.value_or(SettingsPane::general));
    detail_->setWidget(current_);
    heading_->setText(heading());
}

QString SettingsWindow::frameText(const QRect& frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> SettingsWindow::frameFromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

void SettingsWindow::restoreFrame()
{
    QSize size(defaultWidth, defaultHeight);
    if (const auto stored = settings_.defaults().stringForKey(QString::fromLatin1(frameKey))) {
        if (const auto frame = frameFromText(*stored))
            size = frame->size().expandedTo(QSize(minimumWidth, minimumHeight));
    }
    resize(size);
    // Centred, as the window always opens.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

void SettingsWindow::saveFrame()
{
    const QString text = frameText(geometry());
    const QString key = QString::fromLatin1(frameKey);
    if (settings_.defaults().stringForKey(key) != text)
        settings_.defaults().setValue(key, text);
}

void SettingsWindow::showMenuButtonIfNeeded()
{
    // A status-icon host may come or go while Tavrix runs; asked again each time the window opens.
    menuButton_->setVisible(delegate_ && !QSystemTrayIcon::isSystemTrayAvailable());
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showMenuButtonIfNeeded();
}

void SettingsWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        saveFrame();
}

void SettingsWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect sidebar(sidebarColumn_->mapTo(this, QPoint()), sidebarColumn_->size());
    painter.fillRect(sidebar, SettingsStyle::sidebarFill(palette()));
    painter.fillRect(QRect(sidebar.right() + 1, 0, 1, height()), SettingsStyle::separator(palette()));
}
