/*
 * Turns outcomes into what the user sees: failures become catalogue texts, a question becomes a
 * modal dialog whose answer a coroutine awaits, and a link that did not open becomes a snack
 * through showSnack. The rest computes flags, colours and initials from plain values without
 * touching a widget. The link opener is the one thing here that changes between calls; the tables
 * are function-local statics, built on first use and constant from then on.
 */
#include "ui/widgets/common.h"

#include "base/api_exception.h"
#include "base/links.h"
#include "l10n/l10n.h"
#include "ui/theme.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/snack_host.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace common {
namespace {

// Returned by reference so that setLinkOpener can replace the stored function. It starts empty,
// which safeLaunch takes as the sign to use links::openExternal.
LinkOpener& opener()
{
    static LinkOpener fn;
    return fn;
}

// The flags that ship: every officially assigned ISO 3166-1 alpha-2 code and
// cp, dg, eu, ic, pc, un, xk and xx.
const QSet<QString>& flagCodes()
{
    // All codes are lower case and the lookup is case-sensitive, so a caller has to lower its code
    // first, as flagAsset does.
    static const QSet<QString> codes = {
    "ad", "ae", "af", "ag", "ai", "al", "am", "ao", "aq", "ar", "as", "at", "au", "aw", "ax", "az", 
    "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bl", "bm", "bn", "bo", "bq", "br", "bs", 
    "bt", "bv", "bw", "by", "bz", "ca", "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn", 
    "co", "cp", "cr", "cu", "cv", "cw", "cx", "cy", "cz", "de", "dg", "dj", "dk", "dm", "do", "dz", 
    "ec", "ee", "eg", "eh", "er", "es", "et", "eu", "fi", "fj", "fk", "fm", "fo", "fr", "ga", "gb", 
    "gd", "ge", "gf", "gg", "gh", "gi", "gl", "gm", "gn", "gp", "gq", "gr", "gs", "gt", "gu", "gw", 
    "gy", "hk", "hm", "hn", "hr", "ht", "hu", "ic", "id", "ie", "il", "im", "in", "io", "iq", "ir", 
    "is", "it", "je", "jm", "jo", "jp", "ke", "kg", "kh", "ki", "km", "kn", "kp", "kr", "kw", "ky", 
    "kz", "la", "lb", "lc", "li", "lk", "lr", "ls", "lt", "lu", "lv", "ly", "ma", "mc", "md", "me", 
    "mf", "mg", "mh", "mk", "ml", "mm", "mn", "mo", "mp", "mq", "mr", "ms", "mt", "mu", "mv", "mw", 
    "mx", "my", "mz", "na", "nc", "ne", "nf", "ng", "ni", "nl", "no", "np", "nr", "nu", "nz", "om", 
    "pa", "pc", "pe", "pf", "pg", "ph", "pk", "pl", "pm", "pn", "pr", "ps", "pt", "pw", "py", "qa", 
    "re", "ro", "rs", "ru", "rw", "sa", "sb", "sc", "sd", "se", "sg", "sh", "si", "sj", "sk", "sl", 
    "sm", "sn", "so", "sr", "ss", "st", "sv", "sx", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj", 
    "tk", "tl", "tm", "tn", "to", "tr", "tt", "tv", "tw", "tz", "ua", "ug", "um", "un", "us", "uy", 
    "uz", "va", "vc", "ve", "vg", "vi", "vn", "vu", "wf", "ws", "xk", "xx", "ye", "yt", "za", "zm", 
    "zw"
    };
    return codes;
}

// A hash of a text that is the same on every run (Qt's own is seeded per process).
quint32 stableHash(const QString& text)
{
    // FNV-1a in 32 bits, fed with whole UTF-16 units instead of bytes; the multiplication wraps
    // modulo 2^32 by design. avatarIndex depends on the result, so another start value or factor
    // would give named avatars other colours.
    quint32 h = 2166136261u;
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

// The first max user-perceived characters, fewer if the text is shorter. Cutting by QChar instead
// could split a surrogate pair or part a letter from its combining accent: "e" followed by U+0301
// is one entry here, though it is two QChars.
QStringList graphemes(const QString& text, int max)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    while (out.size() < max) {
        const int next = finder.toNextBoundary();
        // The finder answers -1 past the end, which also ends the loop at once for an empty text.
        if (next < 0 || next <= start)
            break;
        out << text.mid(start, next - start);
        start = next;
    }
    return out;
}

} // namespace

void retire(QWidget* view)
{
    if (!view)
        return;
    // Out of the layout and the window's widget tree now (a search for a
    // child no longer finds it), gone on a later turn.
    view->hide();
    // From here on no parent will delete the view, so the deleteLater below must stay with this
    // line.
    view->setParent(nullptr);
    view->deleteLater();
}

void showSnack(const QWidget* context, const QString& text, bool error)
{
    if (auto* host = ui::SnackHost::of(context))
        host->show(text, error);
}

// errorText does not read this list but asks the catalogue itself, so a word added here also needs
// its own "err_<word>" text there to be named.
const QStringList& namedErrors()
{
    static const QStringList words = {
        QStringLiteral("generic"),         QStringLiteral("network"),       QStringLiteral("timeout"),
        QStringLiteral("bad_response"),    QStringLiteral("download_failed"), QStringLiteral("upload_failed"),
        QStringLiteral("cabinet"),         QStringLiteral("http_403"),      QStringLiteral("http_404"),
        QStringLiteral("http_429"),        QStringLiteral("http_500"),      QStringLiteral("http_502"),
        QStringLiteral("http_503"),
    };
    return words;
}

// Picks a catalogue key and looks it up: an ApiException with the error "http_404" gives
// "err_http_404", any other exception stays at "err_generic".
QString errorText(const QObject* context, const std::exception& failure)
{
    const L10n texts = L10n::of(context);
    QString key = QStringLiteral("err_generic");
    if (const auto* api = dynamic_cast<const ApiException*>(&failure)) {
        // For these words alone the exception's own message is shown as it is. If that message is
        // absent or empty, they go through the key lookup like every other word.
        static const QSet<QString> ownWords = {QStringLiteral("cabinet"), QStringLiteral("password_refused"),
                                               QStringLiteral("reset_refused")};
        if (ownWords.contains(api->error()) && api->message() && !api->message()->isEmpty())
            return *api->message();
        key = QStringLiteral("err_") + api->error();
    }
    const QString text = texts.t(key);
    // A key the catalogue does not know comes back as itself.
    if (text == key && key != QLatin1String("err_generic"))
        return texts.t(QStringLiteral("err_generic"));
    return text;
}

QString errorText(const QObject* context, std::exception_ptr failure)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered before the try.
    if (!failure)
        return L10n::of(context).t(QStringLiteral("err_generic"));
    try {
        // An exception_ptr can only be examined by throwing it again. Catching by reference keeps
        // the dynamic type, which the other overload needs for its dynamic_cast to ApiException.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return errorText(context, e);
    } catch (...) {
        return L10n::of(context).t(QStringLiteral("err_generic"));
    }
}

// The texts are taken by value because a coroutine keeps its parameters in its own frame;
// references could dangle once the caller has gone on. The context is a bare pointer and must not
// be used after the co_await, when it may have been deleted.
QCoro::Task<bool> confirm(QWidget* context, QString label, QString title, std::optional<QString> body, bool danger)
{
    if (!context)
        co_return false;
    const L10n texts = L10n::of(context);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("confirmDialog"));
    QVBoxLayout* col = ui::dialogColumn(content, 0);
    QLabel* titleLabel = ui::dialogTitle(title, content);
    titleLabel->setObjectName(QStringLiteral("confirmTitle"));
    col->addWidget(titleLabel);
    if (body) {
        col->addSpacing(10);
        auto* bodyLabel = new QLabel(*body, content);
        bodyLabel->setObjectName(QStringLiteral("confirmBody"));
        // Without this QLabel guesses the format, and a body that looks like markup would be
        // rendered as rich text.
        bodyLabel->setTextFormat(Qt::PlainText);
        bodyLabel->setWordWrap(true);
        bodyLabel->setFont(theme::font(14, 400));
        theme::setColorRole(bodyLabel, "textBody");
        col->addWidget(bodyLabel);
    }
    col->addSpacing(22);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* cancel = new QPushButton(texts.t(QStringLiteral("cancel")), content);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    theme::setKind(cancel, "text");
    auto* ok = new QPushButton(label, content);
    ok->setObjectName(QStringLiteral("confirmOk"));
    if (danger) {
        // What destroys is never one Return away: the focus opens on the
        // safe choice.
        theme::setKind(ok, "danger");
        ui::focusFirst(cancel);
    } else {
        ok->setDefault(true);
        ui::focusFirst(ok);
    }
    actions->addWidget(cancel);
    actions->addWidget(ok);
    col->addLayout(actions);
    content->setAccessibleName(title);

    ui::ModalFrame* frame = ui::ModalFrame::open(context, content, ui::ModalFrame::Kind::Dialog, 400);
    ui::finishOnClick(cancel, frame, [] { return false; });
    ui::finishOnClick(ok, frame, [] { return true; });
    // Copies of a Completion share one state, so the answer can still be read if the frame is gone
    // when the coroutine resumes. Nothing below touches the frame.
    const ui::Completion<QVariant> result = frame->result();
    const QVariant answer = co_await result;
    // An invalid QVariant means the dialog ended without an answer, and counts as a no.
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<void> safeLaunch(QWidget* context, QString address)
{
    // The widget may be deleted while the opening is awaited; the QPointer then turns null and the
    // snack is dropped. A null context still opens the link.
    QPointer<QWidget> view(context);
    bool opened = false;
    try {
        // The link service refuses unsafe addresses and never raises; a test
        // may stand in for it.
        if (opener()) {
            // A copy held in this coroutine's frame: setLinkOpener may replace the stored function
            // during the wait, and a coroutine lambda reads its captures from the function object
            // it was called on.
            LinkOpener open = opener();
            opened = co_await open(address);
        } else {
            opened = co_await links::openExternal(address);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "open link failed:" << e.what();
        opened = false;
    }
    if (!opened && view)
        showSnack(view, L10n::of(view).t(QStringLiteral("err_link_open")), true);
}

void setLinkOpener(LinkOpener fn) { opener() = std::move(fn); }

QColor hexColor(const QString& text)
{
    QString hex = text;
    hex.remove(QLatin1Char('#'));
    // The length is checked after removing "#", so short forms such as "fff" and eight-digit forms
    // with an alpha part end at the brand blue.
    if (hex.size() == 6) {
        bool ok = false;
        const uint v = hex.toUInt(&ok, 16);
        if (ok)
            return QColor::fromRgb(0xFF000000u | v);
    }
    return QColor::fromRgba(theme::kBrandBlue);
}

std::optional<QString> flagForLang(const QString& code)
{
    static const QHash<QString, QString> table = {
        {"en", "gb"}, {"ru", "ru"}, {"ar", "sa"}, {"bn", "bd"}, {"ca", "es"}, {"cs", "cz"}, {"da", "dk"},
        {"de", "de"}, {"el", "gr"}, {"es", "es"}, {"fa", "ir"}, {"fi", "fi"}, {"fr", "fr"}, {"he", "il"},
        {"hi", "in"}, {"hu", "hu"}, {"id", "id"}, {"it", "it"}, {"ja", "jp"}, {"kk", "kz"}, {"ko", "kr"},
        {"ms", "my"}, {"nl", "nl"}, {"pl", "pl"}, {"pt", "pt"}, {"ro", "ro"}, {"sv", "se"}, {"tg", "tj"},
        {"th", "th"}, {"tl", "ph"}, {"tr", "tr"}, {"uk", "ua"}, {"ur", "pk"}, {"uz", "uz"}, {"vi", "vn"},
        {"zh", "cn"},
    };
    QString c = code.toLower();
    // Drops the region, so "en-US" becomes "en" and gives "gb", just as plain "en" does. A
    // language missing from the table gives no flag.
    if (c.size() > 2)
        c = c.left(2);
    const auto it = table.constFind(c);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> flagAsset(const std::optional<QString>& code)
{
    if (!code)
        return std::nullopt;
    const QString c = code->toLower();
    // The path is built only from a listed code: "GB" gives "assets/flags/gb.svg", while "zz" or a
    // longer text gives none.
    if (c.size() != 2 || !flagCodes().contains(c))
        return std::nullopt;
    return QStringLiteral("assets/flags/") + c + QStringLiteral(".svg");
}

QString initials(const std::optional<QString>& name)
{
    const QString trimmed = name.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return {};
    static const QRegularExpression separators(QStringLiteral("[\\s@._-]+"));
    const QStringList parts = trimmed.split(separators, Qt::SkipEmptyParts);
    QString out;
    // A name made up of separators alone, such as "--", leaves no parts; its first character then
    // stands in, so a non-blank name still shows something. Words after the second are ignored:
    // "anna_b-c" gives "AB".
    if (parts.isEmpty())
        out = graphemes(trimmed, 1).value(0);
    else if (parts.size() == 1)
        out = graphemes(parts[0], 2).join(QString());
    else
        out = graphemes(parts[0], 1).value(0) + graphemes(parts[1], 1).value(0);
    return out.toUpper();
}

// avatarIndex returns a position in this array, so reordering it recolours existing avatars, and
// its size has to match the modulus 10 used there.
const std::array<QColor, 10>& avatarPalette()
{
    static const std::array<QColor, 10> colors = {
        QColor::fromRgba(0xFF2F5BEA), QColor::fromRgba(0xFF0EA5E9), QColor::fromRgba(0xFF10B981),
        QColor::fromRgba(0xFFF59E0B), QColor::fromRgba(0xFFEF4444), QColor::fromRgba(0xFF8B5CF6),
        QColor::fromRgba(0xFFEC4899), QColor::fromRgba(0xFF14B8A6), QColor::fromRgba(0xFFF97316),
        QColor::fromRgba(0xFF64748B)};
    return colors;
}

int avatarIndex(qint64 id, const QString& name)
{
    // Unsigned arithmetic: |INT64_MIN| and the sum must not overflow.
    const quint64 absId = id < 0 ? quint64(0) - quint64(id) : quint64(id);
    // An empty name adds 0, so the id alone decides: -7 gives 7. With a name both last digits are
    // added and wrapped: id 23 and a hash ending in 9 give 3 + 9 = 12, so index 2. The result
    // stays within 0 to 9.
    const quint64 h = name.isEmpty() ? 0 : stableHash(name);
    return int((absId % 10 + h % 10) % 10);
}

} // namespace common
