// A small application the paste tests type into, run as a process of its own:
//   paste_target --field          a window with a text field; prints "window <id>" once the field has the
//                                 focus, then "text <percent-encoded text>" for every paste into it, after
//                                 which the field is emptied again
//   paste_target --field --hold   the same, but a paste key press only prints "held"; the field asks for
//                                 the clipboard when the line "paste" arrives on standard input, and
//                                 twice, 0.15 s apart, at the line "twice" (as a browser reads in steps)
//   paste_target --offer <text>   owns the clipboard with the text, HTML and two password-manager markers
//                                 (one of them zero bytes); prints "offered"
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSocketNotifier>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray& line)
{
    std::fputs((line + "\n").constData(), stdout);
    std::fflush(stdout);
}

// Keeps paste key presses from the field, which pastes only when told on standard input.
class PasteHold : public QObject {
public:
    explicit PasteHold(QLineEdit* field) : QObject(field), field_(field), input_(STDIN_FILENO, QSocketNotifier::Read)
    {
        field->installEventFilter(this);
        connect(&input_, &QSocketNotifier::activated, this, [this] {
            char buffer[64];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                input_.setEnabled(false);
            else if (QByteArray(buffer, int(got)).contains("paste"))
                field_->paste();
            else if (QByteArray(buffer, int(got)).contains("twice")) {
                field_->paste();
                QTimer::singleShot(150, field_, &QLineEdit::paste);
            }
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            return false;
        say("held");
        return true;
    }

private:
    QLineEdit* field_;
    QSocketNotifier input_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();

    if (args.size() >= 3 && args[1] == "--offer") {
        auto* data = new QMimeData;
        data->setText(args[2]);
        data->setHtml("<b>" + args[2] + "</b>");
        data->setData("x-kde-passwordManagerHint", "secret");
        data->setData("org.nspasteboard.ConcealedType", QByteArray());
        QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        say("offered");
        return app.exec();
    }

    QWidget window;
    window.setWindowTitle("Paste target");
    auto* field = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    if (args.contains("--hold"))
        new PasteHold(field);
    window.resize(400, 80);
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
        if (text.isEmpty())
            return;
        say("text " + QUrl::toPercentEncoding(text));
        QTimer::singleShot(0, field, &QLineEdit::clear);
    });
    window.show();
    window.activateWindow();
    field->setFocus();
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (window.isActiveWindow() && field->hasFocus()) {
            ready.stop();
            say("window " + QByteArray::number(qulonglong(window.winId())));
        }
    });
    ready.start(20);
    return app.exec();
}
