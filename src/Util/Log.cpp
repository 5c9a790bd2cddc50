/*
 * Turns printf-style calls into messages of Qt's logging categories. Each public function packs
 * its variable arguments into a va_list and passes them, with its level, to one writer. The writer
 * asks the category whether that level is switched on, so Qt's logging rules decide what comes
 * out.
 */
#include "Util/Log.h"

#include <QString>
#include <cstdarg>

Q_LOGGING_CATEGORY(tavrixCapture, "app.tavrix.capture")
Q_LOGGING_CATEGORY(tavrixStore, "app.tavrix.store")
Q_LOGGING_CATEGORY(tavrixEnrich, "app.tavrix.enrich")
Q_LOGGING_CATEGORY(tavrixUi, "app.tavrix.ui")

namespace Log {

const QLoggingCategory& capture() { return tavrixCapture(); }
const QLoggingCategory& store() { return tavrixStore(); }
const QLoggingCategory& enrich() { return tavrixEnrich(); }
const QLoggingCategory& ui() { return tavrixUi(); }

namespace {

enum class Level { Debug, Info, Warning, Error };

void write(Level level, const QLoggingCategory& category, const char* format, va_list args)
{
    const bool enabled = level == Level::Debug ? category.isDebugEnabled()
        : level == Level::Info                 ? category.isInfoEnabled()
        : level == Level::Warning              ? category.isWarningEnabled()
                                               : category.isCriticalEnabled();
    // Asked before formatting, so that a message of a disabled level costs no string.
    if (!enabled)
        return;
    const QString message = QString::vasprintf(format, args);
    switch (level) {
    // Without noquote QDebug would put the QString in quotation marks and escape characters inside
    // it.
    case Level::Debug: qCDebug(category).noquote() << message; break;
    case Level::Info: qCInfo(category).noquote() << message; break;
    case Level::Warning: qCWarning(category).noquote() << message; break;
    case Level::Error: qCCritical(category).noquote() << message; break;
    }
}

} // namespace

// A variadic function cannot pass its "..." on to another, so each one needs its own va_start and
// va_end around the call to write. The macro keeps that pair the same for all levels.
#define TAVRIX_LOG_FORWARD(name, level)                                   \
    void name(const QLoggingCategory& category, const char* format, ...) \
    {                                                                    \
        va_list args;                                                    \
        va_start(args, format);                                          \
        write(level, category, format, args);                            \
        va_end(args);                                                    \
    }

TAVRIX_LOG_FORWARD(debug, Level::Debug)
TAVRIX_LOG_FORWARD(info, Level::Info)
TAVRIX_LOG_FORWARD(warning, Level::Warning)
TAVRIX_LOG_FORWARD(error, Level::Error)

} // namespace Log
