#pragma once

#include <QRect>

// The window whose frame the panel's frame animator moves (the panel window; a fake in tests).
class ResizableWindow {
public:
    virtual ~ResizableWindow() = default;
    virtual QRect windowFrame() const = 0;
    virtual void setWindowFrame(const QRect& frame) = 0;
    virtual bool windowIsVisible() const = 0;
};
