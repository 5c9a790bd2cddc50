#pragma once

#include <QLineEdit>

class PanelModel;

// The panel's search field, its one text field: a single line in the 16-pixel UI font, no frame and no
// background, placeholder "Search clipboard". What the user types goes to the model's query; a query set
// by the model replaces the field's text only when the two differ, so typing keeps the caret and the
// selection. The field handles no panel keys: the panel controller takes those before they reach it.
class SearchBar : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchBar(PanelModel& model, QWidget* parent = nullptr);

    // Brings the field up to the model's query (only when they differ).
    void sync();
    void setTextColors(const QColor& text, const QColor& placeholder);

private:
    PanelModel& model_;
};
