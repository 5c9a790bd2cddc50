// How long reading a page takes on the HTTP client's delivery queue, which every fetch shares: a typical
// head, a page at the 512 KiB cap, hostile markup of unclosed tags, and a page of character references.
#include <benchmark/benchmark.h>

#include "Enrichment/LinkMetadata.h"

namespace {

const QUrl base("https://www.example.com/articles/page");

QString typicalPage()
{
    QString html = "<html><head><title>A typical article &amp; more</title>"
                   "<meta property=\"og:title\" content=\"The article&#8217;s title\">"
                   "<meta property=\"og:description\" content=\"What the article says\">"
                   "<meta property=\"og:image\" content=\"/images/hero.png\">"
                   "<link rel=\"icon\" href=\"/favicon.png\"></head><body>";
    while (html.size() < 60000)
        html += "<p class=\"text\">Some paragraph text with <a href=\"/link\">a link</a>.</p>";
    return html + "</body></html>";
}

QString repeatedToCap(const QString& piece)
{
    QString html;
    while (html.size() < LinkMetadata::pageByteLimit)
        html += piece;
    return html;
}

void BM_ParseTypicalPage(benchmark::State& state)
{
    const QString html = typicalPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkMetadata::parse(html, base));
}
BENCHMARK(BM_ParseTypicalPage)->Unit(benchmark::kMillisecond);

void BM_ParsePageAtTheCap(benchmark::State& state)
{
    const QString html = repeatedToCap("<div><span><a href=\"#\">x</a></span></div>");
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkMetadata::parse(html, base));
}
BENCHMARK(BM_ParsePageAtTheCap)->Unit(benchmark::kMillisecond);

void BM_ParseUnclosedTags(benchmark::State& state)
{
    const QString html = repeatedToCap("<meta <link rel=\"icon ");
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkMetadata::parse(html, base));
}
BENCHMARK(BM_ParseUnclosedTags)->Unit(benchmark::kMillisecond);

void BM_DecodePageAtTheCap(benchmark::State& state)
{
    QByteArray body;
    while (body.size() < LinkMetadata::pageByteLimit)
        body += "caf\xc3\xa9 \xe2\x80\x94 ";
    body.truncate(LinkMetadata::pageByteLimit);
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkMetadata::decodePage(body, "text/html", true));
}
BENCHMARK(BM_DecodePageAtTheCap)->Unit(benchmark::kMillisecond);

// A page of nothing but character references, at an eighth of the cap and at the cap: the cost grows
// with the page, so the second takes about eight times the first.
void BM_DecodeReferences(benchmark::State& state)
{
    QString text;
    while (text.size() < state.range(0))
        text += "&#65;";
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkMetadata::decodeEntities(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_DecodeReferences)->Arg(LinkMetadata::pageByteLimit / 8)->Arg(LinkMetadata::pageByteLimit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
