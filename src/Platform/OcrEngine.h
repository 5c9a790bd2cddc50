#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

// The text recognition engine (Tesseract behind a narrow face). One engine per thread, created on
// first use and kept for the thread's life, since starting one takes a few hundred milliseconds.
class OcrEngine {
public:
    struct Line {
        QString text;       // as recognised, not trimmed
        float confidence;   // 0 to 1
    };
    struct Output {
        std::vector<Line> lines; // in reading order
        QString error;           // set when the engine could not start or recognise
    };

    static OcrEngine& forCurrentThread();

    // Recognises the lines of text in `image` (any format; read as 8-bit RGB).
    Output recognize(const QImage& image);

    // The recognition languages: English plus the locale's language when its data is installed.
    static QString languages();

    ~OcrEngine();
    OcrEngine(const OcrEngine&) = delete;
    OcrEngine& operator=(const OcrEngine&) = delete;

private:
    OcrEngine();
    struct Engine;
    std::unique_ptr<Engine> engine_;
};
