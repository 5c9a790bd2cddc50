#include "Panel/Views/SearchBar.h"

#include <QPalette>

#include "Panel/PanelModel.h"
#include "Platform/Fonts.h"

SearchBar::SearchBar(PanelModel& model, QWidget* parent)
    : QLineEdit(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("searchField"));
    setFrame(false);
    setFont(Fonts::ui(16));
    const QString label = tr("Search clipboard");
    setPlaceholderText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setTextMargins(0, 0, 0, 0);
    // A frameless QLineEdit still fills its Base colour under most styles: make it clear.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    setAutoFillBackground(false);
    // Only the user's edits go to the query; writes of our own (sync) emit no textEdited.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setQuery(text); });
    connect(&model_, &PanelModel::queryChanged, this, &SearchBar::sync);
    sync();
}

void SearchBar::sync()
{
    if (text() != model_.query())
        setText(model_.query());
}

void SearchBar::setTextColors(const QColor& text, const QColor& placeholder)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, placeholder);
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}
