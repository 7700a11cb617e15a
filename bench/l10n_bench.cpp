// The text catalogue at the size it will have when every language is filled:
// 36 languages of 1,500 texts each, generated with lengths and scripts like
// real interface texts. Measures the start-up load (file read, parse, maps)
// and lookups: a plain text, one that falls back to English, one with
// parameters, and a whole screen of 500 texts. Beside it, the load of the
// catalogue the program ships.
#include "l10n/l10n.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>

namespace {

constexpr int kKeys = 1500;

// Words in a few scripts, so texts carry multi-byte UTF-8 as they will.
const char* const kWords[] = {
    "request", "room", "guest", "order", "status", "open", "Anfrage", "Zimmer", "заказ", "гость",
    "комната", "طلب", "غرفة", "注文", "部屋", "ห้อง", "คำขอ", "वापस", "अनुरोध", "Oʻzbek",
};

QString keyName(int i)
{
    return QStringLiteral("screen_%1_text_%2").arg(i % 40).arg(i);
}

std::string text(std::mt19937& rng, int key)
{
    std::uniform_int_distribution<int> words(2, 12);
    std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
    std::string s;
    const int n = words(rng);
    for (int w = 0; w < n; ++w) {
        if (w)
            s += ' ';
        s += kWords[pick(rng)];
    }
    if (key % 7 == 0)
        s += " {n}";
    if (key % 11 == 0)
        s += " {name}";
    return s;
}

// The catalogue file, written once per run; English has every key, the other
// languages miss one key in fifty (texts not yet translated).
const QString& catalogPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        std::mt19937 rng(42);
        nlohmann::ordered_json catalog = nlohmann::ordered_json::object();
        for (const QString& lang : L10n::codes()) {
            nlohmann::ordered_json texts = nlohmann::ordered_json::object();
            for (int i = 0; i < kKeys; ++i) {
                if (lang != QLatin1String("en") && i % 50 == 49)
                    continue;
                texts[keyName(i).toStdString()] = text(rng, i);
            }
            catalog[lang.toStdString()] = std::move(texts);
        }
        const QString p = dir.filePath(QStringLiteral("app.json"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        const std::string bytes = catalog.dump(2);
        f.write(bytes.data(), qint64(bytes.size()));
        std::fprintf(stderr, "catalogue: %d languages, %d keys, %.1f MB\n", int(L10n::codes().size()), kKeys,
                     double(bytes.size()) / (1024.0 * 1024.0));
        return p;
    }();
    return path;
}

void ensureLoaded()
{
    static const bool loaded = L10n::loadCatalogFile(catalogPath());
    if (!loaded)
        std::abort();
}

// As at start-up: no catalogue before (freeing the previous one is not timed).
void BM_LoadCatalog(benchmark::State& state)
{
    const QString& path = catalogPath();
    for (auto _ : state) {
        state.PauseTiming();
        L10n::loadCatalogJson("{}");
        state.ResumeTiming();
        benchmark::DoNotOptimize(L10n::loadCatalogFile(path));
    }
}
BENCHMARK(BM_LoadCatalog)->Unit(benchmark::kMillisecond);

// The catalogue the program ships, as it stands in the source tree.
void BM_LoadShippedCatalog(benchmark::State& state)
{
    const QString path = QStringLiteral(TAVIO_SOURCE_DIR "/assets/i18n/app.json");
    static const bool told =
        std::fprintf(stderr, "shipped catalogue: %.2f MB\n", double(QFile(path).size()) / (1024.0 * 1024.0)) > 0;
    (void)told;
    for (auto _ : state) {
        state.PauseTiming();
        L10n::loadCatalogJson("{}");
        state.ResumeTiming();
        if (!L10n::loadCatalogFile(path))
            state.SkipWithError("the shipped catalogue did not load");
    }
}
BENCHMARK(BM_LoadShippedCatalog)->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State& state)
{
    ensureLoaded();
    const L10n de(QStringLiteral("de"));
    const QString key = keyName(700);
    for (auto _ : state)
        benchmark::DoNotOptimize(de.t(key));
}
BENCHMARK(BM_Lookup);

void BM_LookupFallsBackToEnglish(benchmark::State& state)
{
    ensureLoaded();
    const L10n de(QStringLiteral("de"));
    const QString key = keyName(749); // missing in every language but English
    for (auto _ : state)
        benchmark::DoNotOptimize(de.t(key));
}
BENCHMARK(BM_LookupFallsBackToEnglish);

void BM_LookupWithParameters(benchmark::State& state)
{
    ensureLoaded();
    const L10n ru(QStringLiteral("ru"));
    const QString key = keyName(77); // has {n} and {name}
    const L10n::Params params{{QStringLiteral("n"), 12}, {QStringLiteral("name"), QStringLiteral("Ann {n}")}};
    for (auto _ : state)
        benchmark::DoNotOptimize(ru.t(key, params));
}
BENCHMARK(BM_LookupWithParameters);

// One screen's worth of texts, as a page build looks them up.
void BM_ScreenOf500Texts(benchmark::State& state)
{
    ensureLoaded();
    const L10n ar(QStringLiteral("ar"));
    QStringList keys;
    for (int i = 0; i < 500; ++i)
        keys.append(keyName((i * 37) % kKeys));
    for (auto _ : state) {
        for (const QString& key : keys)
            benchmark::DoNotOptimize(ar.t(key));
    }
}
BENCHMARK(BM_ScreenOf500Texts)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
