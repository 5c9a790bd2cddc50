/*
 * Runs Tesseract on an image and returns its text lines with confidences. `forCurrentThread`
 * builds the thread's engine, whose constructor picks the languages and starts Tesseract once. A
 * failed start is remembered, and every later `recognize` reports it instead of touching the API.
 * Each recognition clears the API's image and results again before it returns, while the loaded
 * language data stays for the next one.
 */
#include "Platform/OcrEngine.h"

#include <QFileInfo>
#include <QLocale>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace {

// The environment variable wins unchecked; a fixed folder counts only if it holds the English
// data. Empty when none does, and then `languages` stays with English.
QString tessdataFolder()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return prefix;
    for (const char* folder : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                               "/usr/share/tessdata"}) {
        if (QFileInfo::exists(QString::fromLatin1(folder) + "/eng.traineddata"))
            return QString::fromLatin1(folder);
    }
    return {};
}

} // namespace

struct OcrEngine::Engine {
    tesseract::TessBaseAPI api;
    bool started = false;
    QString startError;
};

OcrEngine::OcrEngine() : engine_(std::make_unique<Engine>())
{
    // Tesseract splits its network's layers over teams of OpenMP threads that wait for one another by
    // spinning. Beside other busy programs a team member is often off the processor, and one
    // recognition took over a minute instead of half a second while the spinning took processors from
    // captures. This engine's thread runs them alone (the setting is the calling thread's).
    omp_set_max_active_levels(0);
    // Keeps Tesseract's diagnostic output out of the program's own.
    engine_->api.SetVariable("debug_file", "/dev/null");
    const QByteArray langs = languages().toUtf8();
    // With a null data path Tesseract finds its data folder itself; the one from `tessdataFolder`
    // serves only to choose the languages.
    if (engine_->api.Init(nullptr, langs.constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        engine_->startError = QStringLiteral("could not start the text recognition engine for \"%1\"")
                                  .arg(QString::fromUtf8(langs));
        return;
    }
    engine_->api.SetPageSegMode(tesseract::PSM_AUTO);
    engine_->started = true;
}

OcrEngine::~OcrEngine()
{
    if (engine_->started)
        engine_->api.End();
}

OcrEngine& OcrEngine::forCurrentThread()
{
    // Each thread gets its own instance, so `recognize` needs no lock; it is destroyed when the
    // thread ends, so the reference must not be passed to another thread.
    thread_local OcrEngine engine;
    return engine;
}

QString OcrEngine::languages()
{
    QString langs = QStringLiteral("eng");
    // Tesseract names its data files by three-letter codes: a German locale gives "deu", and with
    // deu.traineddata in the folder the result is "eng+deu".
    const QString code = QLocale::languageToCode(QLocale().language(), QLocale::ISO639Part2T);
    const QString folder = tessdataFolder();
    if (!code.isEmpty() && code != langs && !folder.isEmpty() && QFileInfo::exists(folder + "/" + code + ".traineddata"))
        langs += "+" + code;
    return langs;
}

OcrEngine::Output OcrEngine::recognize(const QImage& image)
{
    Output output;
    if (!engine_->started) {
        output.error = engine_->startError;
        return output;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull() || rgb.width() < 1 || rgb.height() < 1) {
        output.error = QStringLiteral("no image to read");
        return output;
    }
    tesseract::TessBaseAPI& api = engine_->api;
    // Three bytes per pixel, but QImage pads each row to a multiple of four bytes: a row 5 pixels
    // wide holds 15 bytes and takes up 16. The row length therefore has to come from the image,
    // not from the width.
    api.SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, int(rgb.bytesPerLine()));
    api.SetSourceResolution(96);
    if (api.Recognize(nullptr) != 0) {
        output.error = QStringLiteral("recognition failed");
        api.Clear();
        return output;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            // `continue` in a do-while goes on to the condition, so the iterator still advances
            // past a line without text.
            if (!text)
                continue;
            // Tesseract gives percentages: 87 becomes 0.87.
            output.lines.push_back({QString::fromUtf8(text.get()), it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f});
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return output;
}
