#pragma once

#include <QLoggingCategory>

// The four log categories of the program, "app.tavrix.<name>", with printf-style messages:
//   Log::info(Log::store(), "pruned %ld expired history items", n);
namespace Log {

const QLoggingCategory& capture();
const QLoggingCategory& store();
const QLoggingCategory& enrich();
const QLoggingCategory& ui();

void debug(const QLoggingCategory& category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void info(const QLoggingCategory& category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void warning(const QLoggingCategory& category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void error(const QLoggingCategory& category, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace Log
