/*
 * Recognises text in the item's blob and keeps it when confident; an unreadable blob leaves the
 * flag unset, so another run can try again.
 */
#include "Enrichment/TextRecognitionStage.h"

void TextRecognitionStage::run(EnrichmentWork& work, const EnrichmentContext& context)
{
    ClipItem& item = work.item;
    if (item.enrichment.contains(EnrichmentState::ocr))
        return;
    const std::optional<QByteArray> bytes = context.readBlob(item);
    if (!bytes)
        return;
    item.enrichment.insert(EnrichmentState::ocr);
    const std::optional<TextRecognizer::Result> result = context.services.recognizeText(*bytes);
    // Written as a negated comparison so that a NaN confidence is rejected too.
    if (!result || !(result->confidence > minimumConfidence))
        return;
    item.ocrText = result->text;
    if (item.kind == ItemKind::screenshot && !item.title) {
        if (const std::optional<QString> title = context.services.suggestedTitle(result->text))
            item.title = *title;
    }
}
