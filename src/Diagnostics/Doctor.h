#pragma once

#include <QString>
#include <QTextStream>
#include <functional>
#include <string>
#include <vector>

#include "Panel/PanelModel.h"
#include "Platform/Accessibility.h"
#include "Platform/SessionProbe.h"
#include "Platform/SessionSummary.h"
#include "Store/Settings.h"

class LaunchOptions;

struct LibraryPaths;

// `--doctor`: a short report on whether Tavrix can work in this session (paste, keyboard, login, capture
// settings), the state of the library, how fast it answers the panel's two queries, and what the panel
// would list first; `--dump-list` adds the whole composed list. Changes nothing, and makes nothing: no
// settings file, no library where there is none yet.
namespace Doctor {

inline constexpr double budgetMilliseconds = 16;

// The running Tavrix as the report finds it, through its single-instance socket.
struct RunningTavrix {
    enum class State { notRunning, silent, answered };
    State state = State::notRunning;
    // What it says its capture does; none when it did not say.
    std::optional<Settings::CaptureState> capture;
};

// What the report asks of the session; tests give their own answers.
struct Probes {
    std::function<Accessibility::Access()> pasteAccess;
    std::function<SessionProbe::KeyboardGrab()> keyboardGrab;
    std::function<bool()> opensAtLogin;
    // The desktop session and how capture, summon and paste work in it; no "Session" line when unset.
    std::function<SessionSummary::Summary()> session;
    // The running Tavrix, whose capture the report gives; unset, capture is told from the settings alone.
    std::function<RunningTavrix()> running;

    static Probes system();
};

// "  ✓ <label padded or cut to 20 characters> <value>" (✗ when not ok), with a line feed.
QString line(const QString& label, const QString& value, bool ok);

// Clipboard text made safe for a terminal: every control character (C0, DEL and C1) becomes U+FFFD, so a
// copied escape sequence cannot drive it.
QString printable(const QString& text);
// A title as printed in a list: printable(), cut to `limit` user-perceived characters and "…".
QString cutTitle(const QString& title, int limit);

// The "--dump-list" block: every row of the sections with its number, id, kind and title; an id seen
// before is marked as a duplicate of the row where it last appeared.
QString composedList(const std::vector<PanelModel::Section>& sections);

// The report over the library at `paths` and `settings`; answers 0, or 1 when the library cannot be opened.
// A library that does not exist yet is reported as such, not made.
int report(const LaunchOptions& options, const LibraryPaths& paths, Settings& settings,
    const Probes& probes, QTextStream& out);

// The mode: the default library (or "--library"), the user's settings, the session's own probes.
int run(const LaunchOptions& options, QTextStream& out);

} // namespace Doctor
