#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>

// The name and icon of an application given by its desktop entry's location, as the open button and
// its menu show them. Looked up once per location per process; main thread only.
struct ApplicationLabel {
    QString name;
    QIcon icon; // empty when the entry names none that loads

    static const ApplicationLabel& of(const QUrl& application);
};
