#include "PanelOnServer.h"

#include <benchmark/benchmark.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "App/PlatformServices.h"
#include "Capture/HotKeyCenter.h"
#include "Panel/ClipPanel.h"
#include "Panel/PanelController.h"
#include "Panel/PanelHostingView.h"
#include "Panel/PanelModel.h"
#include "Panel/Views/PanelView.h"
#include "Paste/ItemActions.h"
#include "Paste/Paster.h"
#include "Platform/X11/XcbSession.h"
#include "Store/ClipStore.h"
#include "Store/Settings.h"
#include "Util/LaunchOptions.h"
#include "Util/NotificationHub.h"

namespace {

std::shared_ptr<ClipStore> library;

// The real panel on the X server, and whether any of its widgets has painted since `painted` was cleared.
struct ShownPanel : QObject {
    std::shared_ptr<Paster> paster = std::make_shared<Paster>(
        ItemActions(library, PlatformServices::opener()), &PlatformServices::pasterServices);
    std::unique_ptr<PanelController> controller;
    bool painted = false;
    bool listApplied = false;
    bool paintedWithList = false; // a paint since the new list was applied
    QElapsedTimer* clock = nullptr; // when set, the first paint's time on it
    qint64 firstPaintNs = -1;

    ShownPanel()
    {
        PanelController::Services services = PanelController::Services::system();
        services.focus = PlatformServices::windowFocus();
        controller = std::make_unique<PanelController>(library, paster, &PanelView::make, services);
        QObject::connect(&controller->model(), &PanelModel::rowsChanged, this, [this] { listApplied = true; });
        qApp->installEventFilter(this);
        settle(200);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == &controller->panel())
        {
            if (!painted && clock)
                firstPaintNs = clock->nsecsElapsed();
            painted = true; // the backing store is flushed to the server in the same turn
            paintedWithList = paintedWithList || listApplied;
        }
        return false;
    }

    static void settle(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    template <typename F>
    static void waitFor(F condition)
    {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }

    // A round trip: everything sent before it (the frame among it) has reached the server.
    static void sync()
    {
        if (xcb_connection_t* c = XcbSession::connection())
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
};

// When the panel's window is mapped (the window manager's MapNotify), on `clock`.
struct MapWatch : QAbstractNativeEventFilter {
    QElapsedTimer* clock = nullptr;
    std::uint32_t window = 0;
    qint64 mappedNs = -1;

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (clock && mappedNs < 0 && (event->response_type & 0x7f) == XCB_MAP_NOTIFY
            && reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == window)
            mappedNs = clock->nsecsElapsed();
        return false;
    }
};

// A keyboard of its own: key events made by the server's XTEST extension on a connection of their own,
// which the server delivers to the application's grab as it would a real key's.
struct Keyboard {
    XcbSession::PrivateConnection x = XcbSession::openPrivateConnection();

    ~Keyboard()
    {
        if (x.connection)
            xcb_disconnect(x.connection);
    }

    xcb_keycode_t code(xcb_keysym_t keysym) const
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x.connection);
        xcb_keycode_t result = 0;
        if (xcb_keycode_t* codes = symbols ? xcb_key_symbols_get_keycode(symbols, keysym) : nullptr) {
            result = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
            std::free(codes);
        }
        if (symbols)
            xcb_key_symbols_free(symbols);
        return result;
    }

    void key(std::uint8_t type, xcb_keycode_t code) const
    {
        xcb_test_fake_input(x.connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // Everything sent so far has been carried out by the server.
    void sync() const { std::free(xcb_get_input_focus_reply(x.connection, xcb_get_input_focus(x.connection), nullptr)); }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double milliseconds(qint64 ns)
{
    return double(ns) / 1e6;
}

void BM_Summon(benchmark::State& state)
{
    ShownPanel panel;
    for (auto _ : state) {
        panel.painted = false;
        QElapsedTimer t;
        t.start();
        panel.controller->show();
        ShownPanel::waitFor([&] { return panel.painted; });
        ShownPanel::sync();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        panel.controller->hide();
        ShownPanel::settle(60);
    }
}

// Super+Shift+V pressed on a keyboard of its own, through the grab and the shortcut's handler (as the
// application's toggle: the summon announced, then shown) to the first frame on the server. The
// counters split each summon: the key's way to the handler (`key_ms`: the server, the event's delivery and
// the main loop's turn), the controller's show() (`show_ms`), from its end to the window mapped
// (`map_ms`: the window manager takes the window in), from there to the first paint (`expose_ms`), and
// the paint with its way to the server (`paint_ms`: the frame painted, flushed and a round trip). Medians; `first_ms` is the process's first summon. With `prewarmed`, the panel is made
// ready ahead as the application does at launch.
void shortcutSummon(benchmark::State& state, bool prewarmed)
{
    ShownPanel panel;
    if (prewarmed) {
        panel.controller->prewarm();
        ShownPanel::settle(300);
    }
    Keyboard keyboard;
    const xcb_keycode_t super = keyboard.code(XK_Super_L), shift = keyboard.code(XK_Shift_L), v = keyboard.code(XK_v);
    if (!keyboard.x.connection || !super || !shift || !v) {
        state.SkipWithError("no keyboard of its own on this display");
        return;
    }
    QElapsedTimer clock;
    qint64 handlerNs = -1, shownNs = -1;
    MapWatch mapped;
    mapped.clock = &clock;
    qApp->installNativeEventFilter(&mapped);
    HotKeyCenter hotKeys(PlatformServices::hotKeys());
    const bool grabbed = hotKeys.registerShortcut(Shortcut::defaultShortcut(), [&] {
        handlerNs = clock.nsecsElapsed();
        if (!panel.controller->isShown()) {
            NotificationHub::shared().postPanelSummoned();
            panel.controller->show();
        }
        shownNs = clock.nsecsElapsed();
        mapped.window = std::uint32_t(panel.controller->panel().winId()); // made by now
    });
    if (!grabbed) {
        state.SkipWithError("Super+Shift+V is taken on this display");
        return;
    }
    std::vector<double> totals, toHandler, inShow, toMap, toPaint, painting;
    for (auto _ : state) {
        handlerNs = shownNs = mapped.mappedNs = panel.firstPaintNs = -1;
        panel.painted = false;
        keyboard.key(XCB_KEY_PRESS, super);
        keyboard.key(XCB_KEY_PRESS, shift);
        keyboard.sync();
        panel.clock = &clock;
        clock.start();
        keyboard.key(XCB_KEY_PRESS, v);
        xcb_flush(keyboard.x.connection);
        ShownPanel::waitFor([&] { return panel.painted && shownNs >= 0; });
        ShownPanel::sync();
        const qint64 total = clock.nsecsElapsed();
        panel.clock = nullptr;
        state.SetIterationTime(double(total) / 1e9);
        totals.push_back(milliseconds(total));
        toHandler.push_back(milliseconds(handlerNs));
        inShow.push_back(milliseconds(shownNs - handlerNs));
        toMap.push_back(milliseconds(mapped.mappedNs - shownNs));
        toPaint.push_back(milliseconds(panel.firstPaintNs - mapped.mappedNs));
        painting.push_back(milliseconds(total - panel.firstPaintNs));
        keyboard.key(XCB_KEY_RELEASE, v);
        keyboard.key(XCB_KEY_RELEASE, shift);
        keyboard.key(XCB_KEY_RELEASE, super);
        keyboard.sync();
        panel.controller->hide();
        ShownPanel::settle(100);
    }
    if (totals.empty())
        return;
    state.counters["first_ms"] = totals.front();
    state.counters["median_ms"] = median(totals);
    state.counters["key_ms"] = median(toHandler);
    state.counters["show_ms"] = median(inShow);
    state.counters["map_ms"] = median(toMap);
    state.counters["expose_ms"] = median(toPaint);
    state.counters["paint_ms"] = median(painting);
}

void BM_KeystrokeRepaint(benchmark::State& state)
{
    ShownPanel panel;
    panel.controller->show();
    ShownPanel::settle(300);
    QLineEdit* field = panel.controller->hosting().findChild<QLineEdit*>();
    const QString before = QStringLiteral("meetin");
    double total = 0;
    double applied = 0; // to the new list in the model
    for (auto _ : state) {
        panel.controller->model().setQuery(before);
        ShownPanel::waitFor([&] { return panel.controller->model().query() == before; });
        ShownPanel::settle(40);
        panel.listApplied = false;
        panel.paintedWithList = false;
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
        QCoreApplication::sendEvent(field, &press);
        ShownPanel::waitFor([&] { return panel.listApplied; });
        applied += double(t.nsecsElapsed()) / 1e9;
        ShownPanel::waitFor([&] { return panel.paintedWithList; });
        ShownPanel::sync();
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        total += seconds;
        state.SetIterationTime(seconds);
    }
    // The store's part: the same search alone.
    QElapsedTimer search;
    search.start();
    constexpr int runs = 5;
    for (int i = 0; i < runs; ++i)
        benchmark::DoNotOptimize(PanelModel::build(QStringLiteral("meeting"), *library));
    const double searchMs = double(search.nsecsElapsed()) / 1e6 / runs;
    const double totalMs = total * 1000 / double(state.iterations());
    state.counters["search_ms"] = searchMs;
    // Everything but the search: the key into the field, the hops to the search queue and back, applying
    // the list and painting it.
    state.counters["rest_ms"] = totalMs - searchMs;
    state.counters["listed_ms"] = applied * 1000 / double(state.iterations());
    panel.controller->hide();
}

} // namespace

void registerPanelOnServer(std::shared_ptr<ClipStore> store, const std::string& size)
{
    library = std::move(store);
    PlatformServices::installShared(LaunchOptions());
    Settings::shared(); // made at launch, as the application makes it
    // The first of each is the process's first summon: run them in processes of their own to compare.
    benchmark::RegisterBenchmark(("PanelShortcutToFirstFrame/" + size).c_str(), [](benchmark::State& s) { shortcutSummon(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark(("PanelShortcutToFirstFrameUnprepared/" + size).c_str(), [](benchmark::State& s) { shortcutSummon(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark(("PanelSummonToFirstFrame/" + size).c_str(), BM_Summon)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark(("PanelKeystrokeToRepaintedList/" + size).c_str(), BM_KeystrokeRepaint)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
}
