#pragma once

#include <QTranslator>

// Gives texts written with Qt's plural marker their English forms: "%n item(s)" reads "1 item" and
// "2 items". Tavrix's texts are written in English; without a translation Qt would show the "(s)" as
// it stands. Installed once on the application object, before any text is shown.
class EnglishPlurals final : public QTranslator {
public:
    static void install();

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override;
    bool isEmpty() const override { return false; }
};
