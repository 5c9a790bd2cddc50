#pragma once

#include <gtest/gtest.h>

#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "Store/LibraryPaths.h"

// The built application driven as a user would: its own home, settings, library and runtime folders on
// the test's X server. Every process it starts is ended when the test ends.
class TavrixAppFixture : public ::testing::Test {
protected:
    explicit TavrixAppFixture(QString program) : program_(std::move(program)) {}
    void SetUp() override;
    void TearDown() override;

    // How one run of the program ended (status -1 when it did not end in time).
    struct Finished {
        int status = -1;
        QString out;
        QString errors;
    };

    QProcessEnvironment environment() const;
    QString socketPath() const;
    LibraryPaths library() const;

    // Starts the application and waits until it answers later launches (its launch has finished).
    // With `captureErrors`, what it writes on stderr is kept for `appErrors()` instead of passed on.
    void launch(const QStringList& arguments = {}, bool captureErrors = false);
    // What the application has written on stderr so far (launched with `captureErrors`).
    QString appErrors();
    // A later launch: its exit status and what it said on stderr.
    std::pair<int, QString> launchAgain(const QStringList& arguments);
    // A run to its end, within the time given; killed when it takes longer.
    Finished run(const QStringList& arguments, int milliseconds = 20000);

    // The texts of the library's items, read as another process would (none when it cannot be read).
    QStringList storedTexts() const;
    bool libraryIsSound() const;
    // Every file and folder under the test's home, settings, library and runtime folders.
    QStringList everything() const;
    bool waitForText(const QString& text, int milliseconds);

    QTemporaryDir root;
    // Variables set (or, with an empty value, removed) in every process the fixture starts from now on.
    QHash<QString, QString> environmentChanges;
    QProcess app;
    QProcess helper;

private:
    QString program_;
    QString appErrors_;
};

// xdotool run with these arguments, its output trimmed.
QString xdotool(const QStringList& arguments);
// A visible window of Tavrix whose width is within the bounds.
QString tavrixWindow(int minimumWidth, int maximumWidth);
// The tray icon: Tavrix's small window inside the tray.
QString trayIconWindow();
// The panel: the wide floating window.
QString panelWindow();
// An open menu of Tavrix (the tray menu or one of its submenus): narrower than the panel, wider than the icon.
QString menuWindow();
