/*
 * Collects the catalogue keys the program uses, from two sources: the text of its C++ files and
 * the tables it builds keys from at run time. Each file is first stripped of comments without
 * changing its length, then its string literals are located, filtered by shape and sorted by
 * whether they stand inside a t(...) call. The scan is purely textual, so the helpers track
 * quotes, escapes and parentheses themselves. All of them work on positions in the same stripped
 * text, which lets a literal be matched to a call and to its line.
 */
#include "key_walker.h"

#include "models/account.h"
#include "models/work.h"
#include "state/hotel/button_edit_state.h"
#include "state/hotel/buttons_screen_state.h"
#include "state/menu/menu_item_edit_state.h"
#include "state/pages/support_state.h"
#include "ui/screens/admin/qr_cards_page.h"
#include "ui/screens/admin/settings_screen.h"
#include "ui/widgets/common.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// Whether the quote at i opens a character literal rather than separating
// digits ("60'000").
bool opensChar(const QString& s, qsizetype i)
{
    // In "60'000" the quote follows the digit 0, so it is a separator; the test on i keeps a quote
    // at the very start from reading before the string.
    return s[i] == u'\'' && !(i > 0 && s[i - 1].isDigit());
}

// The source with its comments blanked out (line breaks kept, so positions
// still give line numbers); string and character literals stay as written.
QString withoutComments(const QString& src)
{
    QString out = src;
    // Quotes are tracked along with comments so that "//" inside a string, as in a web address,
    // does not start a comment. Each blanked character becomes one space, which keeps every later
    // position valid.
    enum { Code, Line, Block, Str, Chr } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/')
                state = Line, out[i] = u' ';
            else if (c == u'/' && next == u'*')
                state = Block, out[i] = u' ', out[++i] = u' ';
            else if (c == u'"')
                state = Str;
            else if (opensChar(out, i))
                state = Chr;
            break;
        case Line:
            if (c == u'\n')
                state = Code;
            else
                out[i] = u' ';
            break;
        case Block:
            if (c == u'*' && next == u'/')
                state = Code, out[i] = u' ', out[++i] = u' ';
            else if (c != u'\n')
                out[i] = u' ';
            break;
        case Str:
        case Chr:
            // The character after a backslash is skipped, so an escaped quote does not end the
            // literal.
            if (c == u'\\')
                ++i;
            else if (c == (state == Str ? u'"' : u'\''))
                state = Code;
            break;
        }
    }
    return out;
}

// Whether a literal's text has the shape of a catalogue key.
bool keyShaped(const QString& text)
{
    // Words must be joined by single underscores with none at the end: "ago_min" fits, while a
    // prefix such as "err_" does not and so is never recorded as a key.
    static const QRegularExpression shape(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)*$"));
    return shape.match(text).hasMatch();
}

// The end of the parenthesis opened at open (the index after the closing
// one), skipping string literals.
qsizetype closingParen(const QString& s, qsizetype open)
{
    int depth = 0;
    // The scan starts on the opening parenthesis itself, which raises depth to 1; the match is
    // where it returns to 0. If none is found, the end of the text is returned.
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"' || opensChar(s, i)) {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == u'\\')
                    ++i;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0) {
            return i + 1;
        }
    }
    return s.size();
}

// The string literals of a source without comments: where each starts and
// its text as written (escapes left as they are).
QList<std::pair<qsizetype, QString>> literals(const QString& s)
{
    QList<std::pair<qsizetype, QString>> out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar quote = s[i];
        // Character literals are walked over too, though not returned; otherwise the quote in '"'
        // would open a false string.
        if (quote != u'"' && !opensChar(s, i))
            continue;
        const qsizetype start = i;
        for (++i; i < s.size() && s[i] != quote; ++i)
            if (s[i] == u'\\')
                ++i;
        if (quote == u'"')
            out.append({start, s.mid(start + 1, i - start - 1)});
    }
    return out;
}

void walkFile(const QString& path, const QString& shownPath, UsedKeys& keys)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString src = withoutComments(QString::fromUtf8(f.readAll()));
    const auto lineOf = [&](qsizetype at) {
        return shownPath + u':' + QString::number(src.left(at).count(u'\n') + 1);
    };

    // The literals of every t(...) call outside its braces (the braces hold
    // the parameters, whose names are not keys).
    static const QRegularExpression call(QStringLiteral("(?<![A-Za-z0-9_])t\\("));
    QList<std::pair<qsizetype, qsizetype>> calls;
    for (auto m = call.globalMatch(src); m.hasNext();) {
        // The lookbehind accepts t only as a whole name, so "at(" and "count(" do not match. The
        // match ends just after the parenthesis, hence the step back by one.
        const qsizetype open = m.next().capturedEnd() - 1;
        calls.append({open, closingParen(src, open)});
    }
    for (const auto& [at, text] : literals(src)) {
        if (!keyShaped(text))
            continue;
        bool inCall = false;
        for (const auto& [open, close] : calls) {
            if (at <= open || at >= close)
                continue;
            // Equal brace counts since the call opened mean the literal is outside its parameters.
            // In t("ago_min", {{"n", 5}}) the counts are 0 and 0 at "ago_min", but 2 and 0 at "n".
            // A t(...) nested in the braces is counted from its own parenthesis, so its key still
            // qualifies.
            const QStringView between = QStringView(src).mid(open, at - open);
            if (between.count(u'{') == between.count(u'}'))
                inCall = true;
        }
        (inCall ? keys.called : keys.mentioned).insert(text);
        // Later occurrences leave the first place untouched, even when they put the key in the
        // other set.
        if (!keys.where.contains(text))
            keys.where.insert(text, lineOf(at));
    }
}

} // namespace

QSet<QString> builtKeys()
{
    QSet<QString> keys;
    // Last is itself a request type, so the range includes it.
    for (int type = models::RequestType::Chat; type <= models::RequestType::Last; ++type)
        keys.insert(models::RequestType::nameKey(type));
    for (const char* role : models::kRoleWords)
        keys.insert(QStringLiteral("role_") + QLatin1String(role));
    for (const QString& word : common::namedErrors())
        keys.insert(QStringLiteral("err_") + word);
    for (const QString& unit : MenuItemEditState::defaultUnits())
        keys.insert(QStringLiteral("unit_") + unit);
    for (const QString& type : support::ticketTypes())
        keys.insert(support::typeKey(type));
    // Each link gives two keys, its own and the one with "_lead" added.
    for (const QString& link : SettingsScreen::linkKeys())
        keys << link << link + QStringLiteral("_lead");
    for (int tip = 1; tip <= QrCardsPage::kTipCount; ++tip)
        keys.insert(QStringLiteral("qr_tip_%1").arg(tip));
    for (const buttons_screen::StandardButton& button : buttons_screen::kStandardButtons)
        keys.insert(QString::fromLatin1(button.titleKey));
    for (const ButtonEditState::PopupAction& action : ButtonEditState::kPopupActions)
        keys.insert(QString::fromLatin1(action.titleKey));
    for (const char* mode : ButtonEditState::kDateTimeModes)
        keys.insert(QString::fromLatin1(mode));
    return keys;
}

UsedKeys walkUsedKeys(const QString& sourceDir)
{
    UsedKeys keys;
    const QString root = sourceDir + QStringLiteral("/app");
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort(); // "where" names the same place on every run
    // Cutting the source directory and the slash after it leaves paths that begin with "app/".
    for (const QString& path : files)
        walkFile(path, path.mid(sourceDir.size() + 1), keys);
    keys.built = builtKeys();
    return keys;
}
