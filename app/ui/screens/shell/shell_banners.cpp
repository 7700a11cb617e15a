/*
 * Decides which banners stand above the sections, fills them with words and gives the top inset to
 * a single element. Changes of the session, the hub's status, the settings, the updater and the
 * language lead to the strip's refresh, which reads the current values anew instead of tracking
 * differences. Each banner is updated first, then the strip notes which ones show, and from that
 * it finds the owner of the inset. Clicks go the other way: to the plan screen, the terms page or
 * the acceptance, whose progress comes back through signals.
 */
#include "ui/screens/shell/shell_banners.h"

#include "base/async.h"
#include "core/app_settings.h"
#include "l10n/l10n.h"
#include "platform/clock.h"
#include "state/app_state.h"
#include "ui/screens/admin/plan_screen.h"
#include "ui/screens/language_follower.h"
#include "ui/screens/shell/update_banner.h"
#include "ui/theme.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/common.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Opens the hotel's plan over the page, without waiting for it to close.
void openPlan(QWidget* from, AppState& state)
{
    // Without a navigator around the widget the click has no effect.
    if (ui::Navigator* navigator = ui::Navigator::of(from))
        navigator->open(new PlanScreen(state));
}

} // namespace

namespace shell {

// ---------------------------------------------------------------------------

AccessBanner::AccessBanner(AppState& state, QWidget* parent)
    : BannerSurface(QStringLiteral("warning"), 0.12, parent), m_state(state)
{
    setObjectName(QStringLiteral("accessBanner"));
    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    setPadding(16, 8, 12, 8);
    m_glyph = new IconView(QStringLiteral("hourglass_top"), 20, QStringLiteral("warning"), this);
    row->addWidget(m_glyph, 0, Qt::AlignVCenter);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("accessText"));
    // Plain text keeps QLabel from guessing that a text is markup and rendering it as such.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(theme::font(13.5, 600));
    row->addWidget(m_text, 1);
    m_renew = new QPushButton(this);
    m_renew->setObjectName(QStringLiteral("planRenew"));
    theme::setKind(m_renew, "tonal");
    m_renew->setMinimumHeight(36);
    m_renew->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_renew, 0, Qt::AlignVCenter);
    connect(m_renew, &QPushButton::clicked, this, [this] { openPlan(this, m_state); });
    // Hidden until present() is given a value.
    hide();
}

void AccessBanner::present(const std::optional<shell_banners::Access>& access)
{
    m_access = access;
    // Without a value the banner hides and keeps its former texts and colours; they are set anew
    // the next time it shows.
    setVisible(access.has_value());
    if (!access)
        return;
    const L10nContext l(this);
    const char* role = access->expired ? "danger" : "warning";
    setRole(QString::fromLatin1(role), 0.12);
    m_glyph->setIcon(access->expired ? QStringLiteral("lock_clock") : QStringLiteral("hourglass_top"));
    m_glyph->setRole(QString::fromLatin1(role));
    theme::setColorRole(m_text, role);
    // The expired text takes no number. Otherwise the days are filled in as "n", so 2 days left
    // pass n = 2.
    m_text->setText(access->expired
                        ? l.t(access->textKey)
                        : l.t(access->textKey, {{QStringLiteral("n"), access->days}}));
    m_renew->setText(l.t(QStringLiteral("plan_renew")));
    m_renew->setVisible(access->renew);
}

// isHidden() tells whether the banner itself was hidden. isVisible() would also be false while the
// window is not on screen, and the text would then be missing.
QString AccessBanner::text() const { return isHidden() ? QString() : m_text->text(); }

QString AccessBanner::glyph() const { return m_glyph->icon(); }

} // namespace shell

// ---------------------------------------------------------------------------

TermsBanner::TermsBanner(AppState& state, QWidget* parent)
    : ui::AnimatedHeight(parent), m_state(state), m_acceptance(new TermsAcceptance(state, this))
{
    setObjectName(QStringLiteral("termsBanner"));
    // Made without a parent here; setContent() below hands it to the sliding container once its
    // children are in place.
    m_surface = new BannerSurface(QStringLiteral("brandSoft"), 1.0);
    auto* row = new QHBoxLayout(m_surface);
    row->setSpacing(12);
    m_surface->setPadding(16, 10, 12, 10);
    m_glyph = new IconView(QStringLiteral("policy"), 20, QStringLiteral("onBrandSoft"), m_surface);
    row->addWidget(m_glyph, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    m_title = new QLabel(m_surface);
    m_title->setObjectName(QStringLiteral("termsTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(theme::font(13.5, 700));
    theme::setColorRole(m_title, "onBrandSoft");
    words->addWidget(m_title);
    // The service's own words: plain text, at most four lines.
    m_body = new TextView(QString(), m_surface);
    m_body->setObjectName(QStringLiteral("termsBody"));
    m_body->setTextFont(theme::font(13, 400));
    m_body->setRole(QStringLiteral("onBrandSoft"));
    m_body->setMaxLines(4);
    words->addWidget(m_body);
    row->addLayout(words, 1);
    m_read = new QPushButton(m_surface);
    m_read->setObjectName(QStringLiteral("termsRead"));
    theme::setKind(m_read, "text");
    m_read->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_read, 0, Qt::AlignVCenter);
    m_accept = new ui::BusyButton(16, 2.0, m_surface);
    m_accept->setObjectName(QStringLiteral("termsAccept"));
    m_accept->setMinimumHeight(36);
    m_accept->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_accept, 0, Qt::AlignVCenter);
    setContent(m_surface);

    // The address is read from m_url at the click, so the button opens the one from the latest
    // refresh().
    connect(m_read, &QPushButton::clicked, this, [this] {
        // Opened only outside the program, and only when it is a safe address.
        async::spawn(common::safeLaunch(this, m_url), QStringLiteral("terms page"));
    });
    // The click does not wait for the acceptance. Its progress and its failure arrive through the
    // two connections below.
    connect(m_accept, &QPushButton::clicked, this,
            [this] { async::spawn(m_acceptance->accept(), QStringLiteral("terms acceptance")); });
    connect(m_acceptance, &TermsAcceptance::changed, this, [this] {
        // The spinner holds a plain colour, not a role, so it is given the current theme's colour
        // at each change, before it can be shown as busy.
        m_accept->spinner()->setColor(ThemeX::cs().onPrimary);
        m_accept->setBusy(m_acceptance->busy());
    });
    connect(m_acceptance, &TermsAcceptance::failed, this, [this](std::exception_ptr error) {
        common::showSnack(this, common::errorText(this, error), true);
    });
}

void TermsBanner::refresh()
{
    const auto& me = m_state.me();
    // A missing record counts like a record without a notice: both close the banner.
    const std::optional<models::TermsNotice> notice = me ? me->terms : std::nullopt;
    setOpen(notice.has_value());
    // A closing banner keeps its words, so they do not vanish while it slides shut. title() and
    // body() therefore still return the last notice's texts after it has closed.
    if (!notice)
        return;
    const L10nContext l(this);
    m_url = notice->url;
    m_title->setText(l.t(QStringLiteral("terms_updated")));
    m_body->setText(notice->changes.isEmpty() ? l.t(QStringLiteral("terms_updated_hint")) : notice->changes);
    m_read->setText(l.t(QStringLiteral("terms_read")));
    // Without an address there is nothing to read, so only the accept button remains.
    m_read->setVisible(!notice->url.isEmpty());
    m_accept->setLabel(l.t(QStringLiteral("terms_accept")));
}

void TermsBanner::setTopInset(int inset) { m_surface->setTopInset(inset); }

QString TermsBanner::title() const { return m_title->text(); }

QString TermsBanner::body() const { return m_body->text(); }

namespace shell {

// ---------------------------------------------------------------------------

ConnectionBanner::ConnectionBanner(QWidget* parent) : ui::AnimatedHeight(parent)
{
    setObjectName(QStringLiteral("connectionBanner"));
    m_surface = new BannerSurface(QStringLiteral("warning"), 0.14);
    auto* row = new QHBoxLayout(m_surface);
    row->setSpacing(10);
    m_surface->setPadding(16, 6, 16, 6);
    row->addStretch(1);
    m_spinner = new Spinner(12, 2.0, m_surface);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_text = new QLabel(m_surface);
    m_text->setObjectName(QStringLiteral("connectionText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(theme::font(12.5, 600));
    theme::setColorRole(m_text, "warning");
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setContent(m_surface);
    // The label follows the theme through its role, but the spinner takes a fixed colour. It is
    // therefore set once here and again at each theme change.
    const auto recolour = [this] { m_spinner->setColor(ThemeX::cc().warning); };
    connect(&theme::Manager::I(), &theme::Manager::changed, this, recolour);
    recolour();
    retranslate();
}

void ConnectionBanner::setShown(bool shown) { setOpen(shown); }

// Opening and closing leave the words alone, so a change of language has to call this.
void ConnectionBanner::retranslate() { m_text->setText(L10nContext(this).t(QStringLiteral("reconnecting"))); }

void ConnectionBanner::setTopInset(int inset) { m_surface->setTopInset(inset); }

QString ConnectionBanner::text() const { return m_text->text(); }

// ---------------------------------------------------------------------------

BannerStrip::BannerStrip(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("bannerStrip"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The banners are added in the order of the m_shown entries: access 0, terms 1, connection 2,
    // update 3. insetOwner() takes the first entry on show as the topmost, so the layout, the
    // array and the owner checks in refresh() must change together.
    m_access = new AccessBanner(state, this);
    col->addWidget(m_access);
    m_terms = new TermsBanner(state, this);
    col->addWidget(m_terms);
    m_connection = new ConnectionBanner(this);
    col->addWidget(m_connection);
    m_update = new UpdateBanner(Updater::I, this);
    col->addWidget(m_update);

    connect(&state, &AppState::changed, this, &BannerStrip::refresh);
    connect(&state.realtime(), &Realtime::statusChanged, this, &BannerStrip::refresh);
    connect(&state.settings(), &AppSettings::changed, this, &BannerStrip::refresh);
    // There may be no updater; then there is no signal to follow.
    if (Updater::I)
        connect(Updater::I, &Updater::changed, this, &BannerStrip::refresh);
    // refresh() only opens or closes the connection banner, so its words are set here separately.
    new screens::LanguageFollower(this, state, [this] {
        m_connection->retranslate();
        refresh();
    });
    // The signals report later changes only; this call sets the state to start with.
    refresh();
}

void BannerStrip::setBelow(QWidget* below)
{
    m_below = below;
    // The new element gets its top margin at once, without waiting for the next signal.
    refresh();
}

void BannerStrip::setTopInset(int inset)
{
    m_inset = inset;
    refresh();
}

// Returns the index of the first banner on show. With m_shown {false, true, true, false} it is 1;
// with four times false it is kBelow. It relies on the array from the last refresh().
int BannerStrip::insetOwner() const
{
    for (int i = 0; i < int(m_shown.size()); ++i) {
        if (m_shown[std::size_t(i)])
            return i;
    }
    return kBelow;
}

void BannerStrip::refresh()
{
    // The record may be absent, before sign-in for example; the decisions below take that into
    // account.
    const auto& me = m_state.me();
    const auto access = shell_banners::access(me, platform::Clock::current().now());
    m_access->present(access);
    m_terms->refresh();
    m_connection->setShown(shell_banners::connectionShown(m_state.realtime().status(), me.has_value()));
    m_update->refresh();
    // Must follow the updates above, because the last two entries are read back from the banners.
    // The terms entry repeats the condition by which TermsBanner::refresh() opens.
    m_shown = {access.has_value(), me && me->terms.has_value(), m_connection->isOpen(), m_update->isShown()};

    const int owner = insetOwner();
    // Whoever does not own the inset gets 0, so that it is not added twice. With an inset of 24
    // and both terms and connection on show, terms gets 24 while connection and the element below
    // get 0.
    m_access->setTopInset(owner == 0 ? m_inset : 0);
    m_terms->setTopInset(owner == 1 ? m_inset : 0);
    m_connection->setTopInset(owner == 2 ? m_inset : 0);
    m_update->setTopInset(owner == 3 ? m_inset : 0);
    if (m_below) {
        // Only the top margin is replaced; the other three stay as the element has them.
        QMargins m = m_below->contentsMargins();
        m.setTop(owner == kBelow ? m_inset : 0);
        m_below->setContentsMargins(m);
    }
}

} // namespace shell
