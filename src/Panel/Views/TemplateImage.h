#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QSvgRenderer>

// Renders a vector image as a template: only its shape (alpha) is kept, filled with `colour`.
QImage renderTemplateImage(QSvgRenderer& svg, QSize pixels, const QColor& colour);

// Device pixels per logical pixel where `painter` draws: the device's density times the world
// transform's scale (the onboarding draws panel pieces scaled down).
double painterDeviceScale(const QPainter& painter);
