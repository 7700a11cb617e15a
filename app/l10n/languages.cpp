#include "l10n/l10n.h"

#include <array>
#include <utility>

namespace {

struct Language {
    const char* code;
    const char16_t* name;
};

// The order is the order of every language menu.
constexpr std::array<Language, 36> kLanguages{{
    {"en", u"English"},
    {"ru", u"Русский"},
    {"ar", u"العربية"},
    {"bn", u"বাংলা"},
    {"ca", u"Català"},
    {"cs", u"Čeština"},
    {"da", u"Dansk"},
    {"de", u"Deutsch"},
    {"el", u"Ελληνικά"},
    {"es", u"Español"},
    {"fa", u"فارسی"},
    {"fi", u"Suomi"},
    {"fr", u"Français"},
    {"he", u"עברית"},
    {"hi", u"हिन्दी"},
    {"hu", u"Magyar"},
    {"id", u"Bahasa Indonesia"},
    {"it", u"Italiano"},
    {"ja", u"日本語"},
    {"kk", u"Қазақша"},
    {"ko", u"한국어"},
    {"ms", u"Bahasa Melayu"},
    {"nl", u"Nederlands"},
    {"pl", u"Polski"},
    {"pt", u"Português"},
    {"ro", u"Română"},
    {"sv", u"Svenska"},
    {"tg", u"Тоҷикӣ"},
    {"th", u"ไทย"},
    {"tl", u"Filipino"},
    {"tr", u"Türkçe"},
    {"uk", u"Українська"},
    {"ur", u"اردو"},
    // The apostrophe-like letter is U+02BB MODIFIER LETTER TURNED COMMA, the
    // letter of the Uzbek Latin alphabet, not a quotation mark.
    {"uz", u"O\u02BBzbekcha"},
    {"vi", u"Tiếng Việt"},
    {"zh", u"中文"},
}};

// Deprecated language subtags of the IANA language subtag registry with their
// preferred values: the five two-letter ones and the 73 three-letter ones.
// Systems still report some of the old two-letter codes ("iw" for Hebrew on
// older Java and Android stacks), so they are mapped before the lookup.
constexpr std::array<std::pair<const char*, const char*>, 78> kDeprecated{{
    {"in", "id"},   // Indonesian
    {"iw", "he"},   // Hebrew
    {"ji", "yi"},   // Yiddish
    {"jw", "jv"},   // Javanese
    {"mo", "ro"},   // Moldavian, Moldovan
    {"aam", "aas"}, // Aramanik
    {"adp", "dz"},  // Adap
    {"aue", "ktz"}, // ǂKxʼauǁʼein
    {"ayx", "nun"}, // Ayi (China)
    {"bgm", "bcg"}, // Baga Mboteni
    {"bjd", "drl"}, // Bandjigali
    {"ccq", "rki"}, // Chaungtha
    {"cjr", "mom"}, // Chorotega
    {"cka", "cmr"}, // Khumi Awa Chin
    {"cmk", "xch"}, // Chimakum
    {"coy", "pij"}, // Coyaima
    {"cqu", "quh"}, // Chilean Quechua
    {"drh", "khk"}, // Darkhat
    {"drw", "prs"}, // Darwazi
    {"gav", "dev"}, // Gabutamon
    {"gfx", "vaj"}, // Mangetti Dune ǃXung
    {"ggn", "gvr"}, // Eastern Gurung
    {"gti", "nyc"}, // Gbati-ri
    {"guv", "duz"}, // Gey
    {"hrr", "jal"}, // Horuru
    {"ibi", "opa"}, // Ibilo
    {"ilw", "gal"}, // Talur
    {"jeg", "oyb"}, // Jeng
    {"kgc", "tdf"}, // Kasseng
    {"kgh", "kml"}, // Upper Tanudan Kalinga
    {"koj", "kwv"}, // Sara Dunjo
    {"krm", "bmf"}, // Krim
    {"ktr", "dtp"}, // Kota Marudu Tinagas
    {"kvs", "gdj"}, // Kunggara
    {"kwq", "yam"}, // Kwak
    {"kxe", "tvd"}, // Kakihum
    {"kzj", "dtp"}, // Coastal Kadazan
    {"kzt", "dtp"}, // Tambunan Dusun
    {"lii", "raq"}, // Lingkhim
    {"lmm", "rmx"}, // Lamam
    {"meg", "cir"}, // Mea
    {"mst", "mry"}, // Cataelano Mandaya
    {"mwj", "vaj"}, // Maligo
    {"myt", "mry"}, // Sangab Mandaya
    {"nad", "xny"}, // Nijadali
    {"ncp", "kdz"}, // Ndaktup
    {"nnx", "ngv"}, // Ngong
    {"nts", "pij"}, // Natagaimas
    {"oun", "vaj"}, // ǃOǃung
    {"pcr", "adx"}, // Panang
    {"pmc", "huw"}, // Palumata
    {"pmu", "phr"}, // Mirpur Panjabi
    {"ppa", "bfy"}, // Pao
    {"ppr", "lcq"}, // Piru
    {"pry", "prt"}, // Pray 3
    {"puz", "pub"}, // Purum Naga
    {"sca", "hle"}, // Sansu
    {"skk", "oyb"}, // Sok
    {"tdu", "dtp"}, // Tempasuk Dusun
    {"thc", "tpo"}, // Tai Hang Tong
    {"thx", "oyb"}, // The
    {"tie", "ras"}, // Tingal
    {"tkk", "twm"}, // Takpa
    {"tlw", "weo"}, // South Wemale
    {"tmp", "tyj"}, // Tai Mène
    {"tne", "kak"}, // Tinoc Kallahan
    {"tnf", "prs"}, // Tangshewi
    {"tsf", "taj"}, // Southwestern Tamang
    {"uok", "ema"}, // Uokha
    {"xba", "cax"}, // Kamba (Brazil)
    {"xia", "acn"}, // Xiandao
    {"xkh", "waw"}, // Karahawyana
    {"xsj", "suj"}, // Subi
    {"ybd", "rki"}, // Yangbye
    {"yma", "lrr"}, // Yamphe
    {"ymt", "mtm"}, // Mator-Taygi-Karagas
    {"yos", "zom"}, // Yos
    {"yuu", "yug"}, // Yugh
}};

} // namespace

const QStringList& L10n::codes()
{
    static const QStringList list = [] {
        QStringList l;
        l.reserve(qsizetype(kLanguages.size()));
        for (const Language& lang : kLanguages)
            l.append(QLatin1String(lang.code));
        return l;
    }();
    return list;
}

const QHash<QString, QString>& L10n::names()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const Language& lang : kLanguages)
            m.insert(QLatin1String(lang.code), QString::fromUtf16(lang.name));
        return m;
    }();
    return map;
}

QString L10n::nameOf(const QString& code)
{
    return names().value(code);
}

QList<QLocale> L10n::supportedLocales()
{
    QList<QLocale> locales;
    locales.reserve(codes().size());
    for (const QString& code : codes())
        locales.append(QLocale(code));
    return locales;
}

bool L10n::isSupported(const QString& code)
{
    return names().contains(code);
}

bool L10n::isRightToLeft(const QString& code)
{
    return code == QLatin1String("ar") || code == QLatin1String("fa") || code == QLatin1String("he")
        || code == QLatin1String("ur");
}

const QHash<QString, QString>& L10n::deprecatedCodes()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const auto& [from, to] : kDeprecated)
            m.insert(QLatin1String(from), QLatin1String(to));
        return m;
    }();
    return map;
}

QString L10n::resolve(const QString& localeName)
{
    // The language subtag ends at the first separator of a BCP 47 tag or a
    // POSIX locale name ("pt-BR", "pt_BR.UTF-8", "sr@latin"). Subtags are
    // case-insensitive, so "IW" is as deprecated as "iw".
    qsizetype end = 0;
    while (end < localeName.size()) {
        const QChar c = localeName.at(end);
        if (c == u'-' || c == u'_' || c == u'.' || c == u'@')
            break;
        ++end;
    }
    QString language = localeName.left(end).toLower();
    language = deprecatedCodes().value(language, language);
    return isSupported(language) ? language : QStringLiteral("en");
}

QString L10n::resolve(const QLocale& locale)
{
    return resolve(locale.name());
}

QString L10n::systemLanguage()
{
    const QLocale system = QLocale::system();
    const QStringList preferred = system.uiLanguages();
    return resolve(preferred.isEmpty() ? system.name() : preferred.first());
}

QString L10n::formatLocale(const QString& code)
{
    return code == QLatin1String("tg") ? QStringLiteral("ru") : code;
}
