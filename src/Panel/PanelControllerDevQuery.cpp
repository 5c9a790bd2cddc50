// PanelController: the scripted input of the developer switches, played at every summon.
#include "Panel/PanelController.h"

#include "Panel/PreviewDiagnostics.h"
#include "Panel/ClipPanel.h"
#include "Panel/FrameMonitor.h"
#include "Panel/PanelModel.h"
#include "Util/MainQueue.h"

#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

// The characters of a text (user-perceived characters), in order.
QStringList characters(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        out << text.mid(start, finder.position() - start);
        start = finder.position();
    }
    return out;
}

// The key code a replayed character stands for: the four arrows and the space bar, else none.
uint16_t replayKeyCode(const QString& character)
{
    if (character == QStringLiteral("↑"))
        return PanelKeyMap::Key::up;
    if (character == QStringLiteral("↓"))
        return PanelKeyMap::Key::down;
    if (character == QStringLiteral("←"))
        return PanelKeyMap::Key::left;
    if (character == QStringLiteral("→"))
        return PanelKeyMap::Key::right;
    if (character == QStringLiteral(" "))
        return PanelKeyMap::Key::space;
    return 0;
}

QString presentationName(PreviewPresentation presentation)
{
    switch (presentation) {
    case PreviewPresentation::closed: return QStringLiteral("closed");
    case PreviewPresentation::side: return QStringLiteral("side");
    case PreviewPresentation::expanded: return QStringLiteral("expanded");
    }
    return {};
}

} // namespace

void PanelController::applyDevQuery()
{
    applyDevQuery(services_.devFlags.script);
}

void PanelController::applyDevQuery(const PanelDevFlags::Script& script)
{
    if (script.isEmpty())
        return;
    if (script.typed) {
        const QStringList typed = characters(*script.typed);
        for (int i = 0; i < typed.size(); ++i) {
            MainQueue::after(0.5 + 0.07 * i, this, [this, c = typed[i]] { model_->setQuery(model_->query() + c); });
        }
        if (script.clearAfterTyping)
            MainQueue::after(typed.size() * 0.07 + 1.0, this, [this] { model_->setQuery(QString()); });
        return;
    }
    if (script.keys) {
        const QStringList keys = characters(*script.keys);
        for (int i = 0; i < keys.size(); ++i) {
            MainQueue::after(1.2 + 0.12 * i, this, [this, c = keys[i]] {
                const uint16_t code = replayKeyCode(c);
                const bool handled = handle(PanelKeyMap::KeyPress{code, 0, c});
                // An unhandled arrow is dropped; any other character types.
                if (!handled && (code == 0 || code == PanelKeyMap::Key::space))
                    model_->setQuery(model_->query() + c);
                PreviewDiagnostics::write(QStringLiteral("[keys] '%1' → query \"%2\", presentation %3, typing %4")
                                              .arg(c, model_->query(), presentationName(model_->presentation()),
                                                  model_->isTyping() ? QStringLiteral("true") : QStringLiteral("false")));
            });
        }
    }
    if (!script.query)
        return;
    model_->setQuery(*script.query);
    if (!script.preview)
        return;
    MainQueue::after(1.0, this, [this] { model_->setPreview(true); });
    if (script.expanded || script.expandCycle)
        MainQueue::after(1.6, this, [this] { setExpanded(true); });
    if (script.expandCycle) {
        // Switches between the expanded and the side card every 1.4 s for the life of the process, and
        // reports the frames each switch drew. A later summon restarts the one cycle, never adds one.
        if (!frames_)
            frames_ = new FrameMonitor({}, this);
        // The panel's window exists only once asked for: at the first summon it is not yet shown.
        panel_->winId();
        frames_->start(panel_->windowHandle());
        if (!expandCycle_) {
            expandCycle_ = new QTimer(this);
            expandCycle_->setInterval(1400);
            connect(expandCycle_, &QTimer::timeout, this, [this] {
                if (!panel_->isVisible())
                    return;
                const std::optional<ClipItem> item = model_->selectedItem();
                frames_->report(model_->presentation() == PreviewPresentation::expanded,
                    item ? std::optional<ItemKind>(item->kind) : std::nullopt, &PreviewDiagnostics::write);
                setExpanded(model_->presentation() != PreviewPresentation::expanded);
            });
        }
        expandCycle_->start();
    }
}
