#include "Platform/Wayland/SwayBindings.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <map>

namespace SwayBindings {

namespace {

// The configuration's logical lines: continued lines joined, comments and blank lines left out, each
// line inside a block prefixed with the block's heading ("bindsym {" then "$mod+v exec x").
QStringList logicalLines(const QString& config)
{
    QStringList lines;
    QStringList headings;
    QString pending;
    for (const QString& raw : config.split(QLatin1Char('\n'))) {
        QString line = raw.trimmed();
        if (line.endsWith(QLatin1Char('\\'))) {
            pending += line.chopped(1).trimmed() + QLatin1Char(' ');
            continue;
        }
        line = (pending + line).trimmed();
        pending.clear();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line == QLatin1String("}")) {
            if (!headings.isEmpty())
                headings.removeLast();
            continue;
        }
        const QString full = headings.isEmpty() ? line : headings.join(QLatin1Char(' ')) + QLatin1Char(' ') + line;
        if (line.endsWith(QLatin1Char('{'))) {
            headings << line.chopped(1).trimmed();
            continue;
        }
        lines << full;
    }
    return lines;
}

// Splits at whitespace outside quotes; the quotes themselves are taken out, as sway takes them out.
QStringList words(const QString& text)
{
    QStringList out;
    QString word;
    QChar quote;
    bool inWord = false;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                out << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        out << word;
    return out;
}

// The commands of a command list ("exec x; mode default", "a, b"), split outside quotes.
QStringList commands(const QString& text)
{
    QStringList out;
    QString current;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull() && c == quote)
            quote = QChar();
        else if (quote.isNull() && (c == QLatin1Char('"') || c == QLatin1Char('\'')))
            quote = c;
        else if (quote.isNull() && (c == QLatin1Char(';') || c == QLatin1Char(','))) {
            out << current;
            current.clear();
            continue;
        }
        current += c;
    }
    out << current;
    return out;
}

// The defined variables, the longest name first, so that $mod1 is never read as $mod and "1".
using Variables = std::vector<std::pair<QString, QString>>;

QString substituted(const QString& text, const Variables& variables)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == QLatin1Char('$')) {
            const auto found = std::find_if(variables.begin(), variables.end(),
                [&](const auto& variable) { return QStringView(text).mid(i).startsWith(variable.first); });
            if (found != variables.end()) {
                out += found->second;
                i += found->first.size();
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

void define(Variables& variables, const QString& name, const QString& value)
{
    variables.erase(std::remove_if(variables.begin(), variables.end(), [&](const auto& v) { return v.first == name; }),
        variables.end());
    variables.emplace_back(name, value);
    std::stable_sort(variables.begin(), variables.end(),
        [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

// True for a command that shows the panel: `exec [--no-startup-id] tavrix … --open …`, the program by
// its name or a path to it.
bool showsThePanel(const QString& command)
{
    QStringList parts = words(command);
    if (parts.isEmpty() || parts.takeFirst() != QLatin1String("exec"))
        return false;
    if (!parts.isEmpty() && parts.first() == QLatin1String("--no-startup-id"))
        parts.removeFirst();
    const QStringList argv = QProcess::splitCommand(parts.join(QLatin1Char(' ')));
    return !argv.isEmpty() && QFileInfo(argv.first()).fileName() == QLatin1String("tavrix")
        && argv.mid(1).contains(QLatin1String("--open"));
}

// sway's modifier names as Tavrix names them, in Tavrix's order (Super, Ctrl, Alt, Shift).
const std::pair<const char*, const char*> modifierNames[] = {
    {"mod4", "Super"}, {"super", "Super"}, {"control", "Ctrl"}, {"ctrl", "Ctrl"}, {"mod1", "Alt"}, {"alt", "Alt"},
    {"shift", "Shift"}, {"mod2", "Mod2"}, {"mod3", "Mod3"}, {"mod5", "Mod5"}, {"lock", "Lock"},
};
const char* const modifierOrder[] = {"Super", "Ctrl", "Alt", "Shift", "Mod2", "Mod3", "Mod5", "Lock"};

// "Mod4+Shift+v" as "Super+Shift+V"; the key of a bindcode as "key code 55".
QString keysNamed(const QString& combination, bool code)
{
    QStringList parts = combination.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QString key = parts.takeLast();
    QStringList held;
    for (const QString& part : parts) {
        const auto known = std::find_if(std::begin(modifierNames), std::end(modifierNames),
            [&](const auto& m) { return part.compare(QLatin1String(m.first), Qt::CaseInsensitive) == 0; });
        const QString name = known != std::end(modifierNames) ? QString::fromLatin1(known->second) : part;
        if (!held.contains(name))
            held << name;
    }
    std::stable_sort(held.begin(), held.end(), [](const QString& a, const QString& b) {
        const auto rank = [](const QString& n) {
            return std::find_if(std::begin(modifierOrder), std::end(modifierOrder), [&](const char* o) { return n == QLatin1String(o); })
                - std::begin(modifierOrder);
        };
        return rank(a) < rank(b);
    });
    if (code)
        key = QStringLiteral("key code %1").arg(key);
    else if (!key.isEmpty())
        key = key.size() == 1 ? key.toUpper() : key.at(0).toUpper() + key.mid(1);
    held << key;
    return held.join(QLatin1Char('+'));
}

} // namespace

std::vector<Binding> openingThePanel(const QString& config)
{
    Variables variables;
    // Each bound combination's latest binding, by what sway tells bindings apart by.
    std::map<QString, std::pair<int, Binding>> latest;
    std::map<QString, bool> opens;
    int order = 0;
    for (const QString& line : logicalLines(config)) {
        QStringList parts = words(line);
        const QString command = parts.value(0);
        if (command == QLatin1String("set") && parts.size() >= 3 && parts[1].startsWith(QLatin1Char('$'))) {
            define(variables, parts[1], substituted(parts.mid(2).join(QLatin1Char(' ')), variables));
            continue;
        }
        const bool code = command == QLatin1String("bindcode");
        if (!code && command != QLatin1String("bindsym"))
            continue; // a mode's bindings start with "mode", and are left out with every other command
        // What follows the command word, with the variables in place: flags, the keys, the bound commands.
        QString rest = substituted(line.mid(command.size()), variables).trimmed();
        QStringList flags;
        while (rest.startsWith(QLatin1String("--"))) {
            const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
            flags << (end < 0 ? rest : rest.left(end));
            rest = end < 0 ? QString() : rest.mid(end).trimmed();
        }
        const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
        if (end < 0)
            continue;
        const QString combination = rest.left(end);
        const QString bound = rest.mid(end).trimmed();
        const QString keys = keysNamed(combination, code);
        // sway tells a binding by its keys and whether it acts on the release (and the device it is for).
        const QString identity = keys + QLatin1Char('|') + (flags.contains(QLatin1String("--release")) ? QLatin1String("r") : QLatin1String(""))
            + QLatin1Char('|') + flags.filter(QStringLiteral("--input-device=")).join(QLatin1Char(','));
        const QStringList bounds = commands(bound);
        const bool showing = std::any_of(bounds.begin(), bounds.end(), [](const QString& c) { return showsThePanel(c.trimmed()); });
        latest[identity] = {order++, Binding{keys, line}};
        opens[identity] = showing;
    }
    std::vector<std::pair<int, Binding>> found;
    for (const auto& [identity, binding] : latest)
        if (opens[identity])
            found.push_back(binding);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Binding> out;
    for (auto& [order, binding] : found)
        out.push_back(std::move(binding));
    return out;
}

} // namespace SwayBindings
