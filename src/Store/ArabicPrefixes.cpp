#include "Store/ArabicPrefixes.h"

#include <QChar>

namespace {

const QString kArticle = QStringLiteral("\u0627\u0644");         // ال
const QString kLamArticle = QStringLiteral("\u0644\u0644");      // لل: ل before the article
const QString kConjunctions = QStringLiteral("\u0648\u0641");    // و ف
const QString kPrepositions = QStringLiteral("\u0628\u0644\u0643"); // ب ل ك

// Forms shorter than this are left out: they would be found inside too many other words.
constexpr qsizetype kShortestForm = 2;

} // namespace

bool ArabicPrefixes::isArabic(char32_t c)
{
    return QChar::script(c) == QChar::Script_Arabic;
}

QStringList ArabicPrefixes::strippedForms(const QString& word)
{
    QStringList forms;
    const auto add = [&](const QString& form) {
        if (form.size() >= kShortestForm && form != word && !forms.contains(form))
            forms << form;
    };
    // Without the article, then each of the forms it follows.
    const auto addWithArticle = [&](const QString& rest) {
        add(rest);
        if (rest.startsWith(kArticle))
            add(rest.mid(kArticle.size()));
    };
    QStringList afterConjunction{word};
    if (!word.isEmpty() && kConjunctions.contains(word.front()))
        afterConjunction << word.mid(1);
    for (const QString& rest : afterConjunction) {
        addWithArticle(rest);
        if (rest.startsWith(kLamArticle)) {
            addWithArticle(kArticle + rest.mid(kLamArticle.size()));
            continue;
        }
        if (!rest.isEmpty() && kPrepositions.contains(rest.front()))
            addWithArticle(rest.mid(1));
    }
    return forms;
}
