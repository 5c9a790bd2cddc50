#pragma once

#include "Enrichment/EnrichmentContext.h"

// The text in an image or screenshot. The flag is set once the bytes are read, whatever recognition gives;
// only a confident result is kept, and only an untitled screenshot takes a title from it.
class TextRecognitionStage {
public:
    static constexpr float minimumConfidence = 0.3f; // a result must exceed it

    static void run(EnrichmentWork& work, const EnrichmentContext& context);
};
