#pragma once
// The helpers through which every screen reports outcomes and failures, asks
// before destructive actions and opens links, and the small pure helpers
// behind flags and initials.
#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace common {

// A floating snack bar on the nearest snack-bar host of context, replacing
// the one on show; errors on the danger colour for 4 s, others for 2.2 s.
// Without a host nothing happens.
void showSnack(const QWidget* context, const QString& text, bool error = false);

// The text that tells the user about a failure: the server's own message
// for a refused configuration operation, password change or reset; else the
// text of "err_<key>"; else the text of "err_generic" (also for failures
// that are not ApiException). Never fails.
QString errorText(const QObject* context, const std::exception& failure);
// The error words errorText names with a text of its own ("err_<word>"): the
// client's own failures and the HTTP statuses the server is known to answer
// with. Any other word the server sends shows "err_generic".
const QStringList& namedErrors();
QString errorText(const QObject* context, std::exception_ptr failure);

// Asks in a modal dialog: a "cancel" text button and a filled button with
// the label (on the danger colour with danger). True only for the label;
// Escape and a click outside give false. Opens without a nested event loop,
// with the focus on the label's button, or, with danger, on "cancel".
QCoro::Task<bool> confirm(QWidget* context, QString label, QString title, std::optional<QString> body = {},
                          bool danger = false);

// Opens an address outside the program through links::openExternal (which
// refuses unsafe addresses); when that refuses or fails and context is still
// there, an error snack "err_link_open".
QCoro::Task<void> safeLaunch(QWidget* context, QString address);

// Stands in for links::openExternal (tests); an empty function restores it.
using LinkOpener = std::function<QCoro::Task<bool>(QString address)>;
void setLinkOpener(LinkOpener opener);

// Takes view out of its window at once and deletes it once the event being
// handled has returned: for a view that something inside it replaces, such
// as an error view whose retry starts the load whose spinner takes its place.
// A view deleted at once would be deleted inside its own button's click.
// Null does nothing.
void retire(QWidget* view);

// "#rrggbb" or "rrggbb" (any number of "#" removed) as an opaque colour;
// anything else gives the brand blue.
QColor hexColor(const QString& text);

// The flag country of an application language ("pt-BR" -> "pt", "zh" -> "cn").
std::optional<QString> flagForLang(const QString& code);

// "assets/flags/<code>.svg" for a code of the shipped flag set, else none.
std::optional<QString> flagAsset(const std::optional<QString>& code);

// One or two upper-case user-perceived characters of a name: first letters
// of the first two words ("anna maria" -> "AM"), the first two of one word
// ("anna" -> "AN"); words split at blanks, "@", ".", "_" and "-".
QString initials(const std::optional<QString>& name);

// The ten colours of avatars and their index for an id and a name.
const std::array<QColor, 10>& avatarPalette();
int avatarIndex(qint64 id, const QString& name);

} // namespace common
