#pragma once

#include <QColor>
#include <QWidget>

#include "App/Settings/SettingsStyle.h"
#include "Panel/Views/GlyphSet.h"

// A symbol of the glyph set as a control or icon of a settings row, in a system colour (light or dark
// with the palette) or the secondary text colour.
class SettingsGlyph final : public QWidget {
    Q_OBJECT

public:
    SettingsGlyph(const QString& name, double pointSize,
                  std::optional<SettingsStyle::SystemColor> color = std::nullopt, QWidget* parent = nullptr);

    QString name() const { return name_; }
    void setGlyph(const QString& name, std::optional<SettingsStyle::SystemColor> color);
    QColor color() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double pointSize_;
    std::optional<SettingsStyle::SystemColor> color_;
};
