/*
 * Shows the hotel's plan, payments, renewal and extras as a column of cards, and runs the dialogs
 * behind their buttons. Control goes in a loop: a button spawns one of the coroutine methods,
 * which asks the user where needed and then calls PlanScreenState; the state's changed signal runs
 * redraw, and redraw replaces the cards with what content() builds from the state. The cards
 * therefore keep no data of their own, and handlers that outlive a build capture copies or read
 * the state at click time. The first load waits for the page to be shown. Coroutines that wait for
 * a dialog or another page hold a QPointer to this page and stop if it has gone.
 */
#include "ui/screens/admin/plan_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/admin/plan_screen_state.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/screens/admin/form_dialog.h"
#include "ui/screens/admin/objects_screen.h"
#include "ui/screens/admin/subscription_parts.h"
#include "ui/screens/pages/payment.h"
#include "ui/theme.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/snack_failures.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_field.h"
#include "ui/widgets/text_view.h"
#include "ui/widgets/tween.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using models::Json;

using namespace subscription_ui;

// The state object is a QObject child of the page, so it is deleted with it. buildUi has to come
// before wire, which uses m_page.
PlanScreen::PlanScreen(AppState& state, QWidget* parent)
    : ui::Page(parent), m_app(state), m_state(new PlanScreenState(state, this))
{
    buildUi();
    wire();
}

// Defined here because the header only forward-declares ui::Tween, and destroying the unique_ptr
// to it needs the complete type.
PlanScreen::~PlanScreen() = default;

// Sets up the frame in its loading state and nothing else. The cards come from redraw once the
// state has details.
void PlanScreen::buildUi()
{
    setObjectName(QStringLiteral("planScreen"));
    m_page = SectionPage::fill(this, L10nContext(this).t(QStringLiteral("plan_title")), 680);
    m_page->setLoading(true);
}

void PlanScreen::wire()
{
    // The refresh awaits the same load as the first showing, so it ends when the load does. The
    // new data arrives through the changed signal and not through this handler.
    m_page->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });
    connect(m_state, &PlanScreenState::changed, this, &PlanScreen::redraw);
    connect(m_state, &PlanScreenState::notice, this,
            [this](const QString& text, bool error) { common::showSnack(this, text, error); });
    // Takes the state itself, next to the notice connection above, which carries ready texts with
    // their error flag.
    common::snackFailures(this, m_state);
}

// Qt sends a show event each time the page becomes visible again, for example after being hidden,
// so m_started limits the title update and the load to the first one.
void PlanScreen::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Texts are read once the page sits in its navigator.
    m_page->setTitle(L10nContext(this).t(QStringLiteral("plan_title")));
    // An event handler can't await, so the load is spawned, and its outcome reaches the page
    // through the connections made in wire.
    async::spawn(m_state->load(), QStringLiteral("plan load"));
}

// Has two modes. Until the state has details it shows either the loading view or the failure; once
// there are details it rebuilds the cards, and an error no longer takes over the page.
void PlanScreen::redraw()
{
    const PlanScreenState& s = *m_state;
    if (!s.details()) {
        // With no details and no error the answer is still awaited; with an error the loading view
        // makes way for the failure.
        m_page->setLoading(!s.error());
        // Two exception_ptr values are equal when they refer to the same exception object. A
        // repeated change with the same error thus leaves the failure view alone, while a new
        // failure, even of the same kind, replaces it.
        if (s.error() != m_shownError) {
            m_shownError = s.error();
            m_page->setFailure(m_shownError);
            if (EmptyState* view = m_page->failureView())
                view->setTitle(L10nContext(this).t(QStringLiteral("err_network")));
        }
        // content() dereferences the details, so nothing below may run without them.
        return;
    }
    // From the first answer on, the last one read stays on show.
    m_page->setLoading(false);
    // Details that arrive after a failed first load clear the failure. Resetting m_shownError as
    // well lets a later comparison start afresh.
    if (m_shownError) {
        m_shownError = nullptr;
        m_page->setFailure(nullptr);
    }
    // The children are replaced as a whole, so the scroll position is read before and put back
    // after. Without this a change such as picking another period could move the reader. The
    // scroll bar limits the value to its current range.
    QScrollBar* bar = m_page->scrollArea() ? m_page->scrollArea()->verticalScrollBar() : nullptr;
    const int at = bar ? bar->value() : 0;
    m_page->setChildren(content());
    if (bar)
        bar->setValue(at);
}

// Builds the page's blocks from top to bottom, in the order of the returned list. The state must
// have details. The references taken below are good for this call only, so the click handlers copy
// the values they need, such as a period's months or a storage pack.
QList<QWidget*> PlanScreen::content()
{
    const PlanScreenState& s = *m_state;
    const format::Context fc = format::contextOf(this);
    const models::PlanDetails& d = *s.details();
    const models::PlanExtras& x = s.extras();
    const models::PlanInfo& plan = d.plan;
    // Captures by reference and is meant for use while the blocks are being built. Handlers that
    // run later read their texts through a new L10nContext.
    const auto t = [&](const char* key, const L10n::Params& params = {}) {
        return fc.t(QString::fromLatin1(key), params);
    };
    // Plan and storage prices are formatted by the state, unlike the assistant's amounts, which go
    // through PlanScreenState::usd in aiCard.
    const auto price = [&](double v) { return s.money(v); };
    QList<QWidget*> blocks;

    // The assistant has nothing left.
    if (x.ai.present && x.ai.empty()) {
        // This warning repeats at the top what the assistant's section tells further down, where
        // it could be missed.
        auto* c = card(QStringLiteral("aiWarning"));
        c->setTint(QStringLiteral("danger"), 0.10);
        c->setBorder(QStringLiteral("danger"), 0);
        auto* head = new QHBoxLayout();
        head->setSpacing(10);
        head->addWidget(new IconView(QStringLiteral("smart_toy"), 22, QStringLiteral("danger"), c));
        head->addWidget(label(t("ai_empty_title"), 15, 700, "danger", c), 1);
        c->col->addLayout(head);
        c->col->addWidget(label(t("ai_empty_text"), 13.5, 400, "textBody", c));
        auto* go = button(t("ai_topup"), "tonal", c);
        go->setObjectName(QStringLiteral("aiWarningTopup"));
        // The button always has a target: the warning needs x.ai.present, and the same condition
        // builds the section title that showAi scrolls to.
        connect(go, &QPushButton::clicked, this, &PlanScreen::showAi);
        c->col->addWidget(go, 0, Qt::AlignLeading);
        blocks << c;
    }

    if (plan.expired) {
        auto* c = card(QStringLiteral("expiredCard"));
        c->setTint(QStringLiteral("warning"), 0.12);
        c->setBorder(QStringLiteral("warning"), 0);
        // The text depends on graceUsed and the button below on graceAvailable. They are separate
        // flags, so the card can also appear with the ordinary text and no button.
        c->col->addWidget(
            label(x.graceUsed ? t("plan_expired_grace_used") : t("plan_expired_text"), 14, 500, "textStrong", c));
        if (x.graceAvailable) {
            auto* take = button(t("grace_take"), "tonal", c);
            take->setObjectName(QStringLiteral("graceButton"));
            // grace() asks for confirmation first, so the click itself commits to nothing.
            connect(take, &QPushButton::clicked, this, [this] { async::spawn(grace(), QStringLiteral("plan grace")); });
            c->col->addWidget(take, 0, Qt::AlignLeading);
        }
        blocks << c;
    }

    // The plan in force.
    {
        auto* c = card(QStringLiteral("planCard"));
        auto* head = new QHBoxLayout();
        head->setSpacing(14);
        auto* badge = new QWidget(c);
        badge->setFixedSize(48, 48);
        badge->setAutoFillBackground(false);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(theme::css(ThemeX::cc().brandSoft)));
        auto* badgeRow = new QHBoxLayout(badge);
        badgeRow->setContentsMargins(0, 0, 0, 0);
        badgeRow->addWidget(new IconView(QStringLiteral("workspace_premium"), 26, QStringLiteral("onBrandSoft"), badge),
                            0, Qt::AlignCenter);
        head->addWidget(badge);
        auto* titles = new QVBoxLayout();
        titles->setSpacing(2);
        // An individual plan gets a fixed title in place of the plan's own name.
        auto* title = outside(x.exclusive ? t("plan_exclusive") : plan.title(fc.lang()), 18, 700,
                              QStringLiteral("textStrong"), c);
        title->setObjectName(QStringLiteral("planTitle"));
        titles->addWidget(title);
        auto* perMonth = label(t("per_month", {{QStringLiteral("price"), price(d.price)}}), 13.5, 400, "textMuted", c);
        perMonth->setObjectName(QStringLiteral("planPrice"));
        titles->addWidget(perMonth);
        head->addLayout(titles, 1);
        // Expiry is tested before trial, so a trial that has run out reads as expired and not as a
        // trial.
        Pill* state = plan.expired ? Pill::withRole(t("plan_state_expired"), QStringLiteral("danger"))
                      : plan.trial ? Pill::withRole(t("plan_state_trial"), QStringLiteral("warning"))
                                   : Pill::withRole(t("plan_state_active"), QStringLiteral("positive"));
        state->setObjectName(QStringLiteral("planState"));
        // The pill is made without a parent, so it is given to the card here.
        state->setParent(c);
        head->addWidget(state, 0, Qt::AlignTop);
        c->col->addLayout(head);
        // An empty description adds no label, which would otherwise leave a gap in the card.
        const QString description = x.descriptionIn(fc.lang());
        if (!description.isEmpty()) {
            auto* about = outside(description, 13, 400, QStringLiteral("textMuted"), c);
            about->setObjectName(QStringLiteral("planDescription"));
            c->col->addWidget(about);
        }
        // The dash stands in the date row when the plan has no end date, so the row itself stays
        // in place.
        const QString none = QString::fromUtf8("\u2014");
        c->col->addWidget(detailRow(QStringLiteral("untilRow"), QStringLiteral("event"),
                                    plan.expired ? t("ended_on") : t("paid_until_label"),
                                    plan.until ? format::fullDate(fc, plan.until) : none, c));
        // The row is left out for an expired plan and also when daysLeft has no number to give.
        // The present time comes from platform::Clock, the app's own source of time.
        if (!plan.expired)
            if (auto days = plan.daysLeft(platform::Clock::current().now()))
                c->col->addWidget(detailRow(QStringLiteral("daysRow"), QStringLiteral("hourglass_empty"),
                                            t("days_left_label"), QString::number(*days), c));
        // Rooms in use against the limit: 12 rooms with a limit of 20 read "12 / 20", and without
        // a limit the infinity sign takes the second place.
        const QString rooms = QString::number(d.rooms)
                              + (d.roomLimit ? QStringLiteral(" / ") + QString::number(*d.roomLimit)
                                             : QString::fromUtf8(" / \u221E"));
        c->col->addWidget(detailRow(QStringLiteral("roomsRow"), QStringLiteral("meeting_room"), t("rooms_in_plan"), rooms, c));
        if (x.discount > 0)
            c->col->addWidget(detailRow(QStringLiteral("discountRow"), QStringLiteral("percent"),
                                        t("personal_discount"), forms::priceText(x.discount) + QStringLiteral("%"), c));
        if (plan.next) {
            // The number is a fallback. If the next plan has id 7 and the list holds no such plan,
            // the row shows "#7"; otherwise the loop below replaces it with the title.
            QString next = QStringLiteral("#") + QString::number(*plan.next);
            for (const models::PlanOption& o : d.plans)
                if (o.id == *plan.next) {
                    next = o.title(fc.lang());
                    break;
                }
            c->col->addWidget(detailRow(QStringLiteral("nextRow"), QStringLiteral("update"), t("next_plan"), next, c));
        }
        blocks << c;
    }

    // The period to pay.
    blocks << new SectionTitle(plan.expired ? t("pay_plan") : t("extend_plan"));
    {
        auto* c = card(QStringLiteral("periodCard"));
        // Qt makes radio buttons exclude each other by themselves only among siblings. Here each
        // one sits in its own choice widget, so the group is what keeps a single period selected.
        auto* group = new QButtonGroup(c);
        for (const models::PayPeriod& p : x.periods) {
            auto* choice = new QWidget(c);
            choice->setObjectName(QStringLiteral("period_%1").arg(p.months));
            auto* col = new QVBoxLayout(choice);
            col->setContentsMargins(0, 2, 0, 2);
            col->setSpacing(0);
            QString title = t("months_n", {{QStringLiteral("n"), p.months}});
            // The discount appears from 1 upwards, and the line under the radio uses the same
            // test, so the two agree.
            if (p.off >= 1)
                title += discount(p.off);
            auto* radio = new QRadioButton(title, choice);
            radio->setObjectName(QStringLiteral("radio"));
            radio->setFont(theme::font(15, 500));
            // Checked before toggled is connected, so building the card does not call setMonths.
            // If no period matches the state's months, no radio starts out checked.
            radio->setChecked(p.months == s.months());
            group->addButton(radio);
            col->addWidget(radio);
            // With a full price of 300 and an amount of 270 the line gives both prices and a
            // saving of 30. Without a discount it gives the amount alone.
            const QString sub = p.off >= 1 ? price(p.full) + QString::fromUtf8(" \u2192 ") + price(p.amount) + dot()
                                                 + t("you_save", {{QStringLiteral("price"), price(p.full - p.amount)}})
                                           : price(p.amount);
            auto* subtitle = label(sub, 12.5, 400, "textMuted", choice);
            subtitle->setObjectName(QStringLiteral("subtitle"));
            addIndented(col, subtitle, 26);
            const qint64 months = p.months;
            // A change of choice toggles two radios, the old one off and the new one on. Only the
            // one going on is passed to the state.
            connect(radio, &QRadioButton::toggled, this, [this, months](bool on) {
                if (on)
                    m_state->setMonths(months);
            });
            c->col->addWidget(choice);
        }
        auto* pay = button(t("pay_amount", {{QStringLiteral("price"), price(s.payAmount())}}), nullptr, c,
                           QStringLiteral("credit_card"));
        pay->setObjectName(QStringLiteral("payButton"));
        pay->setMinimumHeight(46);
        // Disabled while a payment is under way, and when there are no periods to choose from.
        pay->setEnabled(!s.paying() && !x.periods.isEmpty());
        connect(pay, &QPushButton::clicked, this, [this] {
            // The months are read when the button is clicked, so the request follows the latest
            // choice. The this-> is needed because the local button named pay hides the method.
            async::spawn(this->pay(PlanScreenState::planRequest(m_state->months())), QStringLiteral("plan payment"));
        });
        c->col->addWidget(pay);
        auto* hint = label(t("pay_stripe_hint"), 12, 400, "textMuted", c);
        hint->setAlignment(Qt::AlignCenter);
        c->col->addWidget(hint);
        blocks << c;
    }

    // Automatic renewal.
    {
        auto* c = card(QStringLiteral("renewalCard"));
        auto* row = new QHBoxLayout();
        row->setSpacing(14);
        // While the renewal setting is being changed the spinner takes the icon's place, and the
        // switch below is disabled, so a second request can't be started from it.
        if (s.renewing()) {
            auto* spin = new Spinner(24, 2.0, c);
            spin->setObjectName(QStringLiteral("renewSpinner"));
            row->addWidget(spin);
        } else {
            row->addWidget(new IconView(QStringLiteral("autorenew"), 24, QStringLiteral("textMuted"), c));
        }
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        texts->addWidget(label(t("renew_title"), 15, 500, "textStrong", c));
        QString sub;
        // Three cases: no renewal at all, one that is on and one that is off. The last two name
        // the date up to which the renewal entry runs.
        if (!d.renewal)
            sub = t("renew_none");
        else
            sub = t(d.renewal->on ? "renew_on_until" : "renew_off_until",
                    {{QStringLiteral("date"), format::fullDate(fc, d.renewal->until)}});
        auto* subtitle = label(sub, 12.5, 400, "textMuted", c);
        subtitle->setObjectName(QStringLiteral("renewSubtitle"));
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        // Without a renewal there is nothing to turn on or off, so the row has its texts only.
        if (d.renewal) {
            auto* toggle = new ui::Switch(c);
            toggle->setObjectName(QStringLiteral("renewSwitch"));
            toggle->setTip(t("renew_title"));
            toggle->setOn(d.renewal->on);
            toggle->setEnabled(!s.renewing());
            // The switch shows the state's value, and a press is handled as a wish. renew() may
            // still ask a question, and a no leaves the value as it was.
            connect(toggle, &ui::Switch::asked, this,
                    [this](bool on) { async::spawn(renew(on), QStringLiteral("plan renewal")); });
            row->addWidget(toggle);
        }
        c->col->addLayout(row);
        blocks << c;
    }

    // The actions.
    {
        auto* c = card(QStringLiteral("actionsCard"));
        c->setPadding(4, 4, 4, 4);
        c->col->setSpacing(0);
        auto* promoRow = new ActionRow(QStringLiteral("redeem"), t("promo_title"), {}, c);
        promoRow->setObjectName(QStringLiteral("promoRow"));
        connect(promoRow, &QAbstractButton::clicked, this, [this] { async::spawn(promo(), QStringLiteral("promo code")); });
        c->col->addWidget(promoRow);
        // Paying for several hotels together makes sense from the second one on, so the row is
        // hidden for an account with one.
        if (x.objects > 1) {
            auto* group = new ActionRow(QStringLiteral("domain"), t("group_payment"), t("group_payment_hint"), c);
            group->setObjectName(QStringLiteral("groupPayRow"));
            connect(group, &QAbstractButton::clicked, this,
                    [this] { async::spawn(groupPay(), QStringLiteral("account's hotels")); });
            c->col->addWidget(group);
        }
        // Not offered to a hotel that already has an individual plan; the list of ordinary plans
        // below is hidden on the same condition.
        if (!x.exclusive) {
            auto* ex = new ActionRow(QStringLiteral("diamond"), t("exclusive_title"), t("exclusive_short"), c);
            ex->setObjectName(QStringLiteral("exclusiveRow"));
            connect(ex, &QAbstractButton::clicked, this,
                    [this] { async::spawn(exclusive(), QStringLiteral("individual plan")); });
            c->col->addWidget(ex);
        }
        blocks << c;
    }

    // Every plan.
    if (!x.exclusive) {
        blocks << new SectionTitle(t("all_plans"));
        for (const models::PlanOption& o : d.plans) {
            auto* c = card(QStringLiteral("planOption_%1").arg(o.id));
            // The border marks the plan in force even when another one is set to follow it; the
            // pill further down follows a stricter rule.
            const bool current = o.id == plan.id;
            c->setBorder(current ? QStringLiteral("primary") : QStringLiteral("hairline"), current ? 1.5 : 1.0);
            auto* row = new QHBoxLayout();
            row->setSpacing(12);
            auto* texts = new QVBoxLayout();
            texts->setSpacing(2);
            // The Russian name is used only in Russian and only when there is one; in other cases
            // the general name stands.
            const QString name = fc.lang() == QLatin1String("ru") && !o.nameRu.isEmpty() ? o.nameRu : o.name;
            texts->addWidget(outside(name, 15.5, 700, QStringLiteral("textStrong"), c, 1));
            QString sub;
            // The flexible plan is tested first because it is described by its price per room,
            // whatever its room limit says. After it, a missing limit means unlimited.
            if (o.flex)
                sub = t("plan_flex_price", {{QStringLiteral("price"), price(o.perRoom)}});
            else if (!o.rooms)
                sub = t("plan_rooms_unlimited");
            else
                sub = t("plan_rooms_up_to", {{QStringLiteral("n"), *o.rooms}});
            texts->addWidget(label(sub, 12.5, 400, "textMuted", c));
            row->addLayout(texts, 1);
            // Once a next plan is set, the plan in force loses its "current" pill and can be
            // tapped, so the user can pick it again in place of the next one.
            const bool showsCurrent = current && !plan.next;
            QWidget* trailing = nullptr;
            QString trailingText;
            // The first matching case wins: current, next, being changed to, then the monthly
            // price. A flexible plan that is none of the first three gets nothing here, as its
            // price per room is already in the subtitle.
            if (showsCurrent) {
                trailingText = t("plan_current");
                trailing = Pill::withRole(trailingText, QStringLiteral("primary"));
            } else if (plan.next && o.id == *plan.next) {
                trailingText = t("plan_next_short");
                trailing = Pill::withRole(trailingText, QStringLiteral("warning"));
            } else if (s.changing() && *s.changing() == o.id) {
                trailing = new Spinner(18, 2.0);
            } else if (!o.flex) {
                trailingText = t("per_month", {{QStringLiteral("price"), price(o.price)}});
                trailing = label(trailingText, 14, 700, "textStrong", c, false);
            }
            if (trailing) {
                trailing->setObjectName(QStringLiteral("trailing"));
                trailing->setParent(c);
                row->addWidget(trailing, 0, Qt::AlignVCenter);
            }
            c->col->addLayout(row);
            // During a change no plan can be tapped, not just the one being changed to, so two
            // changes can't be started side by side from the cards.
            c->setTappable(!showsCurrent && !s.changing());
            c->setAccessibleName(name);
            // A plan to change to is one control, which tells what it holds;
            // the others' contents are read one by one.
            if (c->isTappable())
                c->setAccessibleDescription(trailingText.isEmpty() ? sub : sub + QStringLiteral(", ") + trailingText);
            // The option is copied into the handler, since the list it comes from belongs to the
            // state and may be replaced by a load. The state is asked again about a running change
            // at the moment of the click.
            connect(c, &QAbstractButton::clicked, this, [this, o] {
                if (m_state->changing())
                    return;
                const QString label = L10nContext(this).t(QStringLiteral("change_plan"));
                // The state decides what to ask and supplies the title and body; this callback
                // supplies the widget to ask from. The QPointer turns null if the page goes before
                // the question is put.
                PlanScreenState::Ask ask = [context = QPointer<QWidget>(this), label](QString title, QString body) {
                    return confirmFrom(context, label, std::move(title), std::move(body));
                };
                async::spawn(m_state->changePlan(o, std::move(ask)), QStringLiteral("plan change"));
            });
            blocks << c;
        }
    }

    // The assistant.
    m_aiTitle = nullptr;
    if (x.ai.present) {
        // The member is cleared just above and set only when the section is built, so showAi never
        // aims at a title from an earlier build.
        auto* title = new SectionTitle(t("ai_balance"));
        title->setObjectName(QStringLiteral("aiTitle"));
        m_aiTitle = title;
        blocks << title << aiCard();
    }

    // Extra storage.
    if (x.storage.present && !x.storage.unlimited) {
        // Left out for unlimited storage, where buying more would add nothing.
        blocks << new SectionTitle(t("storage_extra"));
        auto* c = card(QStringLiteral("storageCard"));
        // The used space is rounded to one decimal, so 12.34 shows as 12.3; the maximum is shown
        // as it comes.
        auto* used = label(t("storage_used", {{QStringLiteral("used"), QString::number(x.storage.usedMb, 'f', 1)},
                                              {QStringLiteral("max"), x.storage.maxMb}}),
                           14, 500, "textStrong", c);
        used->setObjectName(QStringLiteral("storageUsed"));
        c->col->addWidget(used);
        auto* chips = new QWidget(c);
        auto* flow = new FlowLayout(chips, 8, 8);
        for (int i = 0; i < x.storage.packs.size(); ++i) {
            // Copied because the click handler below runs after this build is over. The list must
            // hold only packs with a price, as the label dereferences it.
            const models::StoragePack pack = x.storage.packs[i];
            auto* chip = button(QStringLiteral("+") + t("storage_gb", {{QStringLiteral("n"), pack.gigabytes()}}) + dot()
                                    + price(double(*pack.price)),
                                "outlined", chips);
            // Numbered by position in the list, so the name can pass to another pack when the list
            // changes.
            chip->setObjectName(QStringLiteral("storagePack_%1").arg(i));
            // Plan, storage and assistant payments share the state's single paying flag, so one
            // under way disables the buttons of all three.
            chip->setEnabled(!s.paying());
            connect(chip, &QPushButton::clicked, this, [this, pack] {
                async::spawn(pay(PlanScreenState::addonRequest(pack)), QStringLiteral("storage payment"));
            });
            flow->addWidget(chip);
        }
        c->col->addWidget(chips);
        c->col->addWidget(label(t("storage_extra_hint"), 12, 400, "textMuted", c));
        blocks << c;
    }
    return blocks;
}

// Builds the assistant's card; content() calls it only when the balance is present. An assistant
// that is not part of the plan gets a single line, and the early return skips the balance and the
// top-up buttons.
QWidget* PlanScreen::aiCard()
{
    const PlanScreenState& s = *m_state;
    const models::AiBalance& ai = s.extras().ai;
    const L10nContext texts(this);
    const auto t = [&](const char* key, const L10n::Params& params = {}) {
        return texts.t(QString::fromLatin1(key), params);
    };
    // A static function, so it can be called like a local one. It formats the assistant's amounts
    // in dollars, apart from the currency of the plan's prices.
    const auto usd = &PlanScreenState::usd;
    auto* c = card(QStringLiteral("aiCard"));
    if (!ai.on) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        row->addWidget(new IconView(QStringLiteral("smart_toy"), 22, QStringLiteral("textMuted"), c));
        row->addWidget(label(t("ai_not_in_plan"), 14, 400, "textMuted", c), 1);
        c->col->addLayout(row);
        return c;
    }
    auto* top = new QWidget(c);
    auto* flow = new FlowLayout(top, 12, 4);
    // Zero and negative balances are both shown in the danger colour. The box further down uses
    // the same test, so colour and warning appear together.
    auto* balance = label(usd(ai.balance), 30, 800, ai.balance > 0 ? "positive" : "danger", top, false);
    balance->setObjectName(QStringLiteral("aiBalance"));
    flow->addWidget(balance);
    auto* spent = label(t("ai_spent_month", {{QStringLiteral("price"), usd(ai.spentMonth)}}), 13, 400, "textMuted", top, false);
    flow->addWidget(spent);
    c->col->addWidget(top);
    // What is left against the month's allowance: 1.50 left of 5 puts 1.50 before the slash and 5
    // after it.
    c->col->addWidget(detailRow(QStringLiteral("aiFreeRow"), QStringLiteral("redeem"), t("ai_free_month"),
                                usd(ai.freeLeft) + QStringLiteral(" / ") + usd(ai.free), c));
    if (ai.renews) {
        // The day is taken in UTC, not in the device's zone. A renewal at midnight UTC on the 1st
        // reads as the 1st even west of Greenwich, where the local date is still the day before.
        auto* renews = label(t("ai_renews", {{QStringLiteral("date"),
                                              format::fullDay(format::contextOf(this),
                                                              format::wall(*ai.renews, QTimeZone::utc()).date())}}),
                             12, 400, "textMuted", c);
        addIndented(c->col, renews, 30);
    }
    c->col->addWidget(detailRow(QStringLiteral("aiPaidRow"), QStringLiteral("account_balance_wallet"), t("ai_paid_left"),
                                usd(ai.paidLeft), c));
    if (!(ai.balance > 0)) {
        auto* box = card(QStringLiteral("aiEmptyBox"), c);
        box->setTint(QStringLiteral("danger"), 0.10);
        box->setBorder(QStringLiteral("danger"), 0);
        box->setPadding(12, 10, 12, 10);
        box->col->addWidget(label(t("ai_empty_text"), 13, 400, "danger", box));
        c->col->addWidget(box);
    }
    c->col->addWidget(label(t("ai_topup"), 14, 600, "textStrong", c));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    // One button per amount on offer: 10 gives "+$10" and the object name aiTopup_10. The equal
    // stretch makes them share the row evenly.
    for (qint64 amount : ai.packs) {
        auto* b = button(QStringLiteral("+$") + QString::number(amount), "outlined", c);
        b->setObjectName(QStringLiteral("aiTopup_%1").arg(amount));
        b->setEnabled(!s.paying());
        // The amount is captured by value, since the loop variable is gone by the time of a click.
        connect(b, &QPushButton::clicked, this, [this, amount] {
            async::spawn(pay(PlanScreenState::aiRequest(amount)), QStringLiteral("assistant payment"));
        });
        buttons->addWidget(b, 1);
    }
    c->col->addLayout(buttons);
    c->col->addWidget(label(t("ai_hint", {{QStringLiteral("price"), usd(ai.free)}}), 12, 400, "textMuted", c));
    return c;
}

// The common way out for plan, storage and assistant payments, which differ only in the request
// passed in. The state runs the payment and calls the checkout back when it needs a window; the
// callback brings the widget, so the state needs to know none.
QCoro::Task<> PlanScreen::pay(Json request)
{
    PlanScreenState::Checkout checkout = [context = QPointer<QWidget>(this), app = &m_app](Json r) {
        return checkoutFrom(context, app, std::move(r));
    };
    co_await m_state->pay(std::move(request), std::move(checkout));
}

// Turning renewal on goes straight to the state, while turning it off asks first.
QCoro::Task<> PlanScreen::renew(bool on)
{
    // The page can be destroyed while the question is open. After the await, self tells whether
    // this may still be used, and it has to be tested before any member is touched.
    QPointer<PlanScreen> self(this);
    if (!on) {
        const L10nContext texts(this);
        const QString label = texts.t(QStringLiteral("renew_off"));
        const QString question = texts.t(QStringLiteral("renew_off_q"));
        const std::optional<QString> hint = texts.t(QStringLiteral("renew_off_hint"));
        // The switch stays on while the question is open, and after a no.
        const bool yes = co_await common::confirm(this, label, question, hint, true);
        if (!self || !yes)
            co_return;
    }
    co_await m_state->renew(on);
}

// Asks for a code and hands it to the state. The dialog and the text collected from it are locals
// of the coroutine, so they last while it is suspended.
QCoro::Task<> PlanScreen::promo()
{
    QPointer<PlanScreen> self(this);
    const L10nContext texts(this);
    FormDialog dialog(this, texts.t(QStringLiteral("promo_title")), texts.t(QStringLiteral("promo_hint")));
    dialog.setObjectName(QStringLiteral("promoDialog"));
    TextField* field = dialog.addField(texts.t(QStringLiteral("promo_code")));
    QLineEdit* edit = field->edit();
    edit->setObjectName(QStringLiteral("promoCode"));
    // Capitals whichever way the code came in: keys, a paste or a screen
    // reader's set-text (which emits no textEdited). The capitals put in
    // here come back once, already capitals.
    connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText puts the cursor at the end, so its place is kept. Typing x after the A of
            // "ABC" gives "AxBC" with the cursor at 2; without the last step it would jump to 4
            // and the next letter would land at the end.
            const int at = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(at);
        }
    });
    edit->setFocus();
    QString code;
    const QString okLabel = texts.t(QStringLiteral("apply"));
    // Writes into a local of this coroutine. The reference stays good because the coroutine is
    // only suspended, not finished, while run is awaited.
    const std::function<void()> collect = [edit, &code] { code = edit->text().trimmed(); };
    const bool ok = co_await dialog.run(this, okLabel, 380, collect);
    // Spaces are trimmed first, so a code of blanks counts as empty and ends here without a
    // request.
    if (!self || !ok || code.isEmpty())
        co_return;
    co_await m_state->applyPromo(code);
}

// Collects a request for an individual plan and passes it to the state, in the same pattern as
// promo: dialog, collect, check that the page still exists, then the state's call.
QCoro::Task<> PlanScreen::exclusive()
{
    QPointer<PlanScreen> self(this);
    const L10nContext texts(this);
    FormDialog dialog(this, texts.t(QStringLiteral("exclusive_title")), texts.t(QStringLiteral("exclusive_hint")));
    dialog.setObjectName(QStringLiteral("exclusiveDialog"));
    // There may be no company yet; the hotel's name then starts out empty instead of filled in.
    const models::Company* company = m_app.company();
    TextField* hotel = dialog.addField(texts.t(QStringLiteral("hotel_name")), company ? company->name : QString());
    hotel->edit()->setObjectName(QStringLiteral("exclusiveHotel"));
    TextField* email = dialog.addField(texts.t(QStringLiteral("email")));
    email->edit()->setObjectName(QStringLiteral("exclusiveEmail"));
    // Input hints choose the layout of an on-screen keyboard. They do not check the text, so the
    // values below are whatever was typed.
    email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    TextField* phone = dialog.addField(texts.t(QStringLiteral("phone")));
    phone->edit()->setObjectName(QStringLiteral("exclusivePhone"));
    phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    phone->edit()->setPlaceholderText(QStringLiteral("+44 20 7946 0958"));
    TextField* rooms = dialog.addField(texts.t(QStringLiteral("rooms_count")));
    rooms->edit()->setObjectName(QStringLiteral("exclusiveRooms"));
    rooms->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Wishes run to a few sentences: the field grows from two lines to five.
    const QString wishesLabel = texts.t(QStringLiteral("exclusive_wishes"));
    auto* wishesField = new FormField(wishesLabel, std::nullopt, 0, dialog.content());
    // Built by hand because addField makes a one-line field. The accessible name is set on the
    // editor itself, so it is announced with its label.
    auto* wishes = new GrowingTextEdit(2, 5);
    wishes->setObjectName(QStringLiteral("exclusiveWishes"));
    wishes->setAccessibleName(wishesLabel);
    wishesField->setControl(wishes);
    dialog.column()->addWidget(wishesField);
    PlanScreenState::SalesRequest request;
    const QString okLabel = texts.t(QStringLiteral("send"));
    const std::function<void()> collect = [&] {
        // The order must match the members of SalesRequest. All five values are strings, so the
        // compiler would not notice two of them swapped. The room count stays text as well.
        request = {hotel->text().trimmed(), email->text().trimmed(), phone->text().trimmed(), rooms->text().trimmed(),
                   wishes->text().trimmed()};
    };
    const bool ok = co_await dialog.run(this, okLabel, 420, collect);
    // Unlike promo, there is no test for empty input here: blank fields go on to the state as
    // empty strings.
    if (!self || !ok)
        co_return;
    co_await m_state->requestExclusive(std::move(request));
}

// Asks before taking the grace period and does nothing on a no. The expired card's button leads
// here.
QCoro::Task<> PlanScreen::grace()
{
    QPointer<PlanScreen> self(this);
    const L10nContext texts(this);
    const QString label = texts.t(QStringLiteral("grace_take"));
    const QString question = texts.t(QStringLiteral("grace_title"));
    const std::optional<QString> text = texts.t(QStringLiteral("grace_text"));
    const bool yes = co_await common::confirm(this, label, question, text);
    if (!self || !yes)
        co_return;
    co_await m_state->takeGrace();
}

// Opens the account's hotels and waits until that page is closed, so the code after the await runs
// on the way back.
QCoro::Task<> PlanScreen::groupPay()
{
    QPointer<PlanScreen> self(this);
    // The new page is opened in the navigator this page sits in. Outside of one there is nowhere
    // to open it, so nothing happens.
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    auto* objects = new ObjectsScreen(m_app, navigator);
    co_await navigator->open(objects);
    if (!self)
        co_return;
    // Reloads whatever the visit led to, because a payment or a change made there can affect the
    // plan shown here.
    co_await m_state->load();
}

// Scrolls smoothly until the assistant's title is at the top, or as near to it as the content
// allows.
void PlanScreen::showAi()
{
    QScrollArea* area = m_page->scrollArea();
    // Without the assistant's section there is no title, and the call does nothing.
    if (!m_aiTitle || !area)
        return;
    QScrollBar* bar = area->verticalScrollBar();
    // The title's position is measured inside the scrolled widget, so it does not depend on the
    // current scroll value. It is capped at the end of the range: a title at 1800 with a maximum
    // of 1500 scrolls to 1500.
    const int target =
        std::min(bar->maximum(), m_aiTitle->mapTo(area->widget(), QPoint(0, 0)).y());
    // Made at the first use and kept in the member, as the animation goes on after this method
    // returns.
    if (!m_scroll)
        m_scroll = std::make_unique<ui::Tween>();
    // The animation calls back over 350 ms, during which the scroll bar may be destroyed; the
    // guard turns those late steps into nothing.
    QPointer<QScrollBar> guard(bar);
    m_scroll->start(bar->value(), target, 350, QEasingCurve(QEasingCurve::OutCubic), [guard](double v) {
        if (guard)
            guard->setValue(int(std::lround(v)));
    });
}
