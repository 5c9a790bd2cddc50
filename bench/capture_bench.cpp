// Classification cost of the clippings the capture path sees most, and of one at the length limit.
#include <benchmark/benchmark.h>

#include <QString>

#include "Capture/ContentClassifier.h"

namespace {

void classify(benchmark::State& state, const QString& text)
{
    const std::optional<QString> app;
    for (auto _ : state)
        benchmark::DoNotOptimize(ContentClassifier::classify(text, app));
}

const QString code = QStringLiteral("function total(items) {\n  let sum = 0;\n  for (const item of items) {\n"
                                    "    sum += item.price * item.count;\n  }\n  return sum;\n}\n");

} // namespace

BENCHMARK_CAPTURE(classify, short_text, QStringLiteral("Meet at the station at five"));
BENCHMARK_CAPTURE(classify, address, QStringLiteral("https://www.example.com/articles/my-first-post.html"));
BENCHMARK_CAPTURE(classify, colour, QStringLiteral("#1d1d1f"));
BENCHMARK_CAPTURE(classify, code_snippet, code);
BENCHMARK_CAPTURE(classify, prose_1MB, QString(1024 * 1024 / 8, QChar('w')).replace(QChar('w'), "Lorem ip"));

static void inferLanguage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ContentClassifier::inferLanguage(code));
}
BENCHMARK(inferLanguage);

BENCHMARK_MAIN();
