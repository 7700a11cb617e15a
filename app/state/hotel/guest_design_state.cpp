/*
 * Works out the look of the guest page from three things kept apart: the server's answer, the id
 * of the applied theme and a map of overrides. Nothing effective is stored; each read asks the map
 * first and the theme second. An edit changes the map, tells listeners and restarts one timer, and
 * when that runs out the whole map is sent. Applying a theme swaps id and map together before the
 * server answers and puts both back on refusal.
 */
#include "state/hotel/guest_design_state.h"

#include "models/coerce.h"

#include <QPointer>

#include <algorithm>

using models::Json;

namespace {

// Stands in both when the answer names no page and when the one it names is turned down.
const QString kDefaultShot = QStringLiteral("/guest-theme-shot");

QString textOf(const Json& v) { return models::asStr(v).value_or(QString()); }

} // namespace

GuestDesignState::GuestDesignState(const Json& data, ApplyFn applyTheme, VarsFn saveVars, QObject* parent)
    : QObject(parent), m_data(data), m_applyTheme(std::move(applyTheme)), m_saveVars(std::move(saveVars))
{
    // Read here only: setData leaves both fields alone, so a reload cannot undo edits. If the list
    // has no theme with this id, theme() falls to the first entry.
    const std::optional<QString> theme = models::asStr(models::member(m_data, "theme"));
    m_current = theme.value_or(QStringLiteral("classic"));
    m_vars = models::asMap(models::member(m_data, "theme_vars"));
}

// The save function is called from here, so whatever it captured must outlive this object.
GuestDesignState::~GuestDesignState() { flush(); }

void GuestDesignState::setData(const Json& data)
{
    m_data = data;
    emit changed();
}

std::vector<Json> GuestDesignState::themes() const
{
    std::vector<Json> out;
    for (const Json& t : models::asList(models::member(m_data, "themes")))
        out.push_back(models::asMap(t));
    return out;
}

Json GuestDesignState::theme() const
{
    const std::vector<Json> all = themes();
    // Optionals are compared, so a theme without a text id never matches, not even an empty
    // current id.
    for (const Json& t : all)
        if (models::asStr(models::member(t, "id")) == m_current)
            return t;
    return all.empty() ? Json::object() : all.front();
}

Json GuestDesignState::eff(const QString& key) const
{
    const std::string k = key.toStdString();
    // The key's presence decides, not its value: an override set to null or to an empty text still
    // hides the theme's own.
    if (m_vars.contains(k))
        return m_vars.at(k);
    return models::member(theme(), k);
}

QString GuestDesignState::effText(const QString& key) const { return textOf(eff(key)); }

int GuestDesignState::effRadius() const
{
    const std::optional<qint64> r = models::asInt(eff(QStringLiteral("radius")));
    // Held in 64 bits before the cast, so 5000000000 becomes 1000000 instead of wrapping.
    return int(std::clamp<qint64>(r.value_or(14), -1'000'000, 1'000'000));
}

std::vector<std::pair<QString, QString>> GuestDesignState::pairsOf(const char* key) const
{
    std::vector<std::pair<QString, QString>> out;
    const Json& object = models::member(m_data, key);
    if (object.is_object())
        for (auto it = object.begin(); it != object.end(); ++it)
            out.emplace_back(QString::fromStdString(it.key()), textOf(it.value()));
    return out;
}

std::vector<Json> GuestDesignState::shownThemes() const
{
    std::vector<Json> out;
    for (const Json& t : themes())
        if (m_group.isEmpty() || textOf(models::member(t, "group")) == m_group)
            out.push_back(t);
    return out;
}

QString GuestDesignState::fontShown() const
{
    const auto fonts = pairsOf("fonts");
    if (fonts.empty())
        return {};
    // Only the answer changes when the font is not listed; no override is set or saved.
    const QString font = effText(QStringLiteral("font"));
    for (const auto& [key, label] : fonts)
        if (key == font)
            return key;
    return fonts.front().first;
}

void GuestDesignState::setGroup(const QString& group)
{
    if (group == m_group)
        return;
    m_group = group;
    emit changed();
}

void GuestDesignState::setVar(const QString& key, const Json& value)
{
    m_vars[key.toStdString()] = value;
    emit changed();
    // Changes at 0, 200 and 400 ms give one save at 900 ms, because fire reads the map only when
    // the timer ends.
    m_debounce.start(kSaveDelayMs, [this] { fire(); });
}

void GuestDesignState::reset()
{
    // A timer already running is left alone; it sends the map as it stands by then, empty or with
    // edits made since.
    m_vars = Json::object();
    emit changed();
    if (m_saveVars)
        m_saveVars(Json::object());
}

QCoro::Task<> GuestDesignState::apply(QString id)
{
    QPointer<GuestDesignState> self(this);
    const QString previous = m_current;
    const Json previousVars = m_vars;
    m_current = id;
    m_vars = Json::object();
    emit changed();
    // Without an apply function this stays false, and the switch shown above is undone below.
    bool ok = false;
    if (m_applyTheme) {
        QCoro::Task<bool> applying = m_applyTheme(id);
        ok = co_await std::move(applying);
    }
    // The state may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self)
        co_return;
    if (ok) {
        // The server keeps the overrides apart from the theme: left alone,
        // the old theme's would go on dressing the new one for guests. A
        // change made while the theme was on its way goes with its own
        // save, which is still waiting.
        if (m_saveVars && !m_debounce.isActive())
            m_saveVars(m_vars);
        co_return;
    }
    m_current = previous;
    m_vars = previousVars;
    emit changed();
}

void GuestDesignState::fire()
{
    if (m_saveVars)
        m_saveVars(m_vars);
}

void GuestDesignState::flush()
{
    if (!m_debounce.isActive())
        return;
    // Stopping the timer afterwards makes a second flush, such as the destructor's, do nothing.
    fire();
    m_debounce.stop();
}

QUrl GuestDesignState::previewAddress(const QString& origin, const Json& data, const QString& id, const QString& lang)
{
    QString shot = models::asStr(models::member(data, "theme_shot")).value_or(kDefaultShot);
    // Only a path of the service: "//host", "@host" or a whole address
    // would take the page (and what it is trusted with) elsewhere.
    if (!shot.startsWith(u'/') || shot.startsWith(QStringLiteral("//")) || shot.contains(u'\\'))
        shot = kDefaultShot;
    const QUrl base(origin);
    QUrl url = base;
    // Decoded mode takes the text as plain characters, so a "?" or "#" in it is encoded into the
    // path and starts no query or fragment.
    url.setPath(shot, QUrl::DecodedMode);
    // The values are already encoded, an id "a&b" going out as "t=a%26b", hence the strict mode.
    url.setQuery(QStringLiteral("t=") + QString::fromLatin1(QUrl::toPercentEncoding(id)) + QStringLiteral("&lang=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(lang)),
                 QUrl::StrictMode);
    // The address began as a copy of the origin, whose fragment would otherwise stay.
    url.setFragment(QString());
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port() ||
        !url.userInfo().isEmpty())
        return {};
    return url;
}

QString GuestDesignState::previewTitle(const QString& id) const
{
    for (const Json& t : themes())
        if (models::asStr(models::member(t, "id")) == id) {
            const QString name = textOf(models::member(t, "name"));
            return name.isEmpty() ? id : name;
        }
    return id;
}

QString GuestDesignState::themeText(const Json& theme, const char* key, const QString& fallback)
{
    return models::asStr(models::member(theme, key)).value_or(fallback);
}

int GuestDesignState::tileRadius(const Json& theme)
{
    // Reads the theme alone, without overrides: 40 gives 28, -3 gives 0, a missing radius 14.
    return int(std::clamp<qint64>(models::asInt(models::member(theme, "radius")).value_or(14), 0, 28));
}
