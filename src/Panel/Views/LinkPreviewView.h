#pragma once

#include <QWidget>
#include <memory>

#include "Panel/Views/LinkPreview.h"
#include "Platform/Appearance.h"

class SelectableText;
class ThumbnailCache;
class ThumbnailRequests;

// The link layer of the preview card's content: draws the banner, the site icon and the site line, and
// hosts the selectable title, description and address. Loads pictures only while its link is visible.
class LinkPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit LinkPreviewView(ThumbnailCache& cache, QWidget* parent = nullptr);
    explicit LinkPreviewView(QWidget* parent = nullptr);
    ~LinkPreviewView() override;

    void setPreview(const LinkPreview& preview);
    const LinkPreview& preview() const { return preview_; }
    void setAppearance(const Appearance& appearance);

    SelectableText& titleText() const { return *title_; }
    SelectableText& descriptionText() const { return *description_; }
    SelectableText& addressText() const { return *address_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();
    void requestPictures();
    void applyStyles();

    ThumbnailCache& cache_;
    LinkPreview preview_;
    Appearance appearance_ = Appearance::light();
    LinkPreview::Layout layout_;
    SelectableText* title_;
    SelectableText* description_;
    SelectableText* address_;
    std::unique_ptr<ThumbnailRequests> banner_;
    std::unique_ptr<ThumbnailRequests> favicon_;
};
