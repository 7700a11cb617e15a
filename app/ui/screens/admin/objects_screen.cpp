/*
 * Shows the user's hotels with their totals, and lets the user add one, switch to another or pay
 * for several together. Both pages work alike: a state object owned by the page holds the data,
 * its changed signal calls redraw(), and redraw() builds new widgets from the state and hands them
 * to the SectionPage. ObjectsScreen loads its data itself; GroupPayPage works on the lists it is
 * given and finishes with true once paid, upon which ObjectsScreen loads again. A page can be
 * destroyed while its coroutine waits, so a QPointer is checked before going on.
 */
#include "ui/screens/admin/objects_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/admin/objects_screen_state.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/screens/admin/form_dialog.h"
#include "ui/screens/admin/subscription_parts.h"
#include "ui/screens/pages/payment.h"
#include "ui/theme.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/common.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/snack_failures.h"
#include "ui/widgets/text_field.h"
#include "ui/widgets/text_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using models::HotelObject;
using models::Json;
using namespace subscription_ui;

// The order matters: redraw() needs the widgets of buildUi(), and the load comes last because a
// task runs at once up to its first wait and could emit changed or notice before wire() has
// connected them.
ObjectsScreen::ObjectsScreen(AppState& app, QWidget* parent)
    : ui::Page(parent), m_app(app), m_state(new ObjectsScreenState(app, this))
{
    buildUi();
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("hotels load"));
}

void ObjectsScreen::buildUi()
{
    setObjectName(QStringLiteral("objectsScreen"));
    const L10n texts = L10n::of(this);
    m_page = SectionPage::fill(this, texts.t(QStringLiteral("web_objects")));
    auto* add = new FloatingButton(QStringLiteral("add_business"), texts.t(QStringLiteral("object_add")));
    add->setObjectName(QStringLiteral("objectAddButton"));
    // Written as this->add() because the local button of the same name hides the method.
    connect(add, &QAbstractButton::clicked, this, [this] { async::spawn(this->add(), QStringLiteral("hotel add")); });
    m_fab = add;
    m_page->setFloatingButton(add);
    // Stays hidden until redraw() has loaded data that says a hotel can be added.
    add->hide();
    m_page->setLoading(true);
}

void ObjectsScreen::wire()
{
    // The task lasts as long as the load, so the page can tell when the refresh is over. The new
    // data reaches the widgets through the changed signal, as after the first load.
    m_page->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });
    connect(m_state, &ObjectsScreenState::changed, this, &ObjectsScreen::redraw);
    connect(m_state, &ObjectsScreenState::notice, this,
            [this](const QString& text, bool error) { common::showSnack(this, text, error); });
    common::snackFailures(this, m_state);
}

// Runs at each change of the state. While showLoad() returns false the button is hidden and the
// list is not rebuilt.
void ObjectsScreen::redraw()
{
    const ObjectsScreenState& s = *m_state;
    const bool shown = m_page->showLoad(s.loading(), s.error());
    // Set before content() is called, which reads the button's visibility to choose the height of
    // the space at the bottom. The data is looked at only when it may be shown.
    m_fab->setVisible(shown && s.data().canAdd);
    if (!shown)
        return;
    // setChildren() replaces the blocks, so the scroll offset is read before and put back after;
    // otherwise a reload could move the user away from the card being read.
    QScrollBar* bar = m_page->scrollArea() ? m_page->scrollArea()->verticalScrollBar() : nullptr;
    const int at = bar ? bar->value() : 0;
    m_page->setChildren(content());
    if (bar)
        bar->setValue(at);
}

// Returns new widgets in page order: the warning, the totals, the group payment, the reason why no
// hotel can be added, then a card per hotel. The blocks have no parent yet; redraw() passes them
// to the page at once.
QList<QWidget*> ObjectsScreen::content()
{
    const ObjectsScreenState& s = *m_state;
    const models::HotelObjects& data = s.data();
    const format::Context fc = format::contextOf(this);
    const L10n& texts = fc.texts;
    const auto t = [&](const char* key, const L10n::Params& params = {}) {
        return texts.t(QString::fromLatin1(key), params);
    };
    const auto money = [&](double v) { return format::money(v, data.currency); };
    QList<QWidget*> blocks;

    // With no expired hotel the count is 0 and the whole block is left out.
    if (const int expired = s.expiredCount()) {
        auto* c = card(QStringLiteral("expiredWarning"));
        c->setTint(QStringLiteral("warning"), 0.12);
        c->setBorder(QStringLiteral("warning"), 0);
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        row->addWidget(new IconView(QStringLiteral("warning"), 22, QStringLiteral("warning"), c));
        row->addWidget(label(t("objects_expired", {{QStringLiteral("n"), expired}}), 14, 500, "textStrong", c), 1);
        c->col->addLayout(row);
        blocks << c;
    }

    {
        auto* c = card(QStringLiteral("objectsSummary"));
        auto* grid = new QGridLayout();
        grid->setSpacing(8);
        // Values and labels are matched by position, and the loop below counts to 4: a new column
        // needs an entry in both lists and a higher bound. With 3 hotels and a maximum of 5 the
        // first value reads "3 / 5".
        const QStringList values{QString::number(data.objects.size()) + QStringLiteral(" / ") + QString::number(data.max),
                                 QString::number(s.roomsTotal()), QString::number(s.requestsTotal()),
                                 money(s.monthlyTotal())};
        const QStringList labels{t("objects"), t("nav_rooms"), t("requests_count"), t("per_month_total")};
        for (int i = 0; i < 4; ++i) {
            auto* v = label(values[i], 18, 700, "textStrong", c, false);
            v->setObjectName(QStringLiteral("summaryValue_%1").arg(i));
            v->setAlignment(Qt::AlignCenter);
            auto* l = label(labels[i], 12, 400, "textMuted", c);
            l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            // Room for two lines of a long translation: a line spacing of 15 gives 15 * 2 + 2 = 32
            // pixels as the limit.
            l->setMaximumHeight(l->fontMetrics().lineSpacing() * 2 + 2);
            grid->addWidget(v, 0, i);
            grid->addWidget(l, 1, i);
            grid->setColumnStretch(i, 1);
        }
        c->col->addLayout(grid);
        blocks << c;
    }

    if (s.groupPayOffered()) {
        auto* c = card(QStringLiteral("groupPayCard"));
        c->setPadding(4, 4, 4, 4);
        auto* row = new ActionRow(QStringLiteral("payments"), t("group_payment"), t("group_payment_hint"), c);
        row->setObjectName(QStringLiteral("groupPayRow"));
        connect(row, &QAbstractButton::clicked, this, [this] { async::spawn(groupPay(), QStringLiteral("group payment")); });
        c->col->addWidget(row);
        blocks << c;
    }

    // Takes the place of the add button, which redraw() hides in the same case. An empty text
    // means there is no reason to show, and no block is added.
    if (!data.canAdd) {
        const QString gate = ObjectsScreenState::gateText(texts, data.gate, data.max);
        if (!gate.isEmpty()) {
            auto* note = label(gate, 12.5, 400, "textMuted", nullptr);
            note->setObjectName(QStringLiteral("gateNote"));
            blocks << note;
        }
    }

    blocks << new SectionTitle(t("objects"));
    const QString none = QString::fromUtf8("\u2014");
    for (const HotelObject& o : data.objects) {
        auto* c = card(QStringLiteral("object_%1").arg(o.id));
        c->setBorder(o.current ? QStringLiteral("primary") : QStringLiteral("hairline"), o.current ? 1.5 : 1.0);
        auto* head = new QHBoxLayout();
        head->setSpacing(8);
        auto* name = outside(o.name, 16, 700, QStringLiteral("textStrong"), c, 1);
        name->setObjectName(QStringLiteral("name"));
        head->addWidget(name, 1);
        // Appends a pill after the name, whose stretch of 1 pushes the pills to the far end. The
        // three tests below are independent, so a hotel can carry several, in the order current,
        // main, trial.
        const auto pill = [&](const char* key, const QString& role, const QString& objectName) {
            Pill* p = Pill::withRole(t(key), role);
            p->setObjectName(objectName);
            p->setParent(c);
            head->addWidget(p);
        };
        if (o.current)
            pill("object_current", QStringLiteral("primary"), QStringLiteral("currentPill"));
        if (o.main)
            pill("object_main", QStringLiteral("positive"), QStringLiteral("mainPill"));
        if (o.trial)
            pill("plan_state_trial", QStringLiteral("warning"), QStringLiteral("trialPill"));
        c->col->addLayout(head);
        QStringList stats{t("rooms_n", {{QStringLiteral("n"), o.rooms}}),
                          t("requests_n", {{QStringLiteral("n"), o.requests}}),
                          t("done_count", {{QStringLiteral("n"), o.done}})};
        // A score of 0 is taken as no score and adds nothing to the line; 4.26 is shown as 4.3
        // after the star.
        if (o.score > 0)
            stats << QString::fromUtf8("\u2605 ") + QString::number(o.score, 'f', 1);
        auto* second = label(stats.join(dot()), 13.5, 400, "textBody", c);
        second->setObjectName(QStringLiteral("stats"));
        c->col->addWidget(second);
        // Plan name, monthly price, then the term. An expired hotel shows that word even if it has
        // a date; otherwise a date of 0 is shown as a dash, since it would format as a real day.
        const QString third = ObjectsScreenState::planName(texts, o) + dot() + money(o.monthly) + QStringLiteral(" / ")
                              + t("month_short") + dot()
                              + (o.expired ? t("plan_state_expired")
                                           : t("paid_until", {{QStringLiteral("date"),
                                                               o.until ? format::fullDate(fc, o.until) : none}}));
        auto* plan = outside(third, 12.5, 400, o.expired ? QStringLiteral("danger") : QStringLiteral("textMuted"), c);
        plan->setObjectName(QStringLiteral("plan"));
        c->col->addWidget(plan);
        // The current hotel is open already, so its card gets no button to switch to it.
        if (!o.current) {
            auto* open = button(t("object_open"), "text", c, QStringLiteral("swap_horiz"));
            open->setIcon(icons::icon(QStringLiteral("swap_horiz"), ThemeX::cs().primary, 20));
            open->setObjectName(QStringLiteral("openObject"));
            // The buttons have the same text on each card; the hotel's name tells them apart.
            ui::nameWhich(open, open->text(), o.name);
            // Copied, because o refers to an element of the state's list, which a reload may have
            // replaced by the time of the click.
            const qint64 id = o.id;
            connect(open, &QPushButton::clicked, this,
                    [this, id] { async::spawn(m_state->switchTo(id), QStringLiteral("hotel switch")); });
            c->col->addWidget(open, 0, Qt::AlignTrailing);
        }
        blocks << c;
    }
    // Room under the last card for the floating button.
    auto* space = new QWidget();
    space->setFixedHeight(m_fab->isVisible() ? 72 : 8);
    blocks << space;
    return blocks;
}

// Asks for the new hotel in a dialog and passes the answers to the state. The dialog, the hotel
// and collect live in the coroutine's frame, so they last through the wait, while the field
// pointers must not be used after it.
QCoro::Task<> ObjectsScreen::add()
{
    QPointer<ObjectsScreen> self(this);
    const L10nContext texts(this);
    FormDialog dialog(this, texts.t(QStringLiteral("object_add")));
    dialog.setObjectName(QStringLiteral("addObjectDialog"));
    TextField* name = dialog.addField(texts.t(QStringLiteral("object_name")), {}, 30);
    name->edit()->setObjectName(QStringLiteral("objectName"));
    TextField* email = dialog.addField(texts.t(QStringLiteral("object_email")));
    email->edit()->setObjectName(QStringLiteral("objectEmail"));
    email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    email->setHelp(texts.t(QStringLiteral("object_email_hint")));
    TextField* password = dialog.addField(texts.t(QStringLiteral("object_password")));
    password->edit()->setObjectName(QStringLiteral("objectPassword"));
    password->edit()->setEchoMode(QLineEdit::Password);
    password->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    password->setHelp(texts.t(QStringLiteral("password_rule")));
    auto* inherit = new QCheckBox(texts.t(QStringLiteral("object_inherit")), dialog.content());
    inherit->setObjectName(QStringLiteral("objectInherit"));
    inherit->setChecked(true);
    dialog.column()->addWidget(inherit);
    QLabel* inheritHint = dialog.addNote(texts.t(QStringLiteral("object_inherit_hint")));
    // addNote() has put the hint straight into the column. It is taken out of the layout, which
    // keeps the widget and its parent, and added again with an indent to stand under the text of
    // the tick box.
    dialog.column()->removeWidget(inheritHint);
    addIndented(dialog.column(), inheritHint, 26);
    dialog.addNote(texts.t(QStringLiteral("object_setup_days"), {{QStringLiteral("n"), m_state->data().setupDays}}));
    ObjectsScreenState::NewHotel hotel;
    const QString okLabel = texts.t(QStringLiteral("add"));
    const std::function<void()> collect = [&] {
        // Name and email lose the spaces around them, but the password is taken as typed, since a
        // space may be part of it.
        hotel = {name->text().trimmed(), email->text().trimmed(), password->edit()->text(), inherit->isChecked()};
    };
    const bool ok = co_await dialog.run(this, okLabel, 400, collect);
    // The screen may have been destroyed while the dialog was open, so self is tested before
    // m_state is touched. After a cancel, hotel is still empty and is dropped.
    if (!self || !ok)
        co_return;
    co_await m_state->add(std::move(hotel));
}

// Opens the payment page and waits for it to close. Without a navigator there is nowhere to open
// it, and nothing happens.
QCoro::Task<> ObjectsScreen::groupPay()
{
    QPointer<ObjectsScreen> self(this);
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    const models::HotelObjects& data = m_state->data();
    // The page takes its lists by value, so a reload of this screen does not change them under it.
    // Its parent is the navigator, not this screen. The reference data is not used after the wait.
    auto* page = new GroupPayPage(m_app, data.objects, data.periods, data.currency, navigator);
    const QVariant paid = co_await navigator->open(page);
    // A page closed without payment gives no true value, and the list stays as it is. After a
    // payment the hotels are loaded again to show their new terms.
    if (self && paid.toBool())
        co_await m_state->load();
}

// --- The group payment ------------------------------------------------------

GroupPayPage::GroupPayPage(AppState& app, QList<HotelObject> objects, QList<models::PayPeriod> periods,
                           QString currency, QWidget* parent)
    : ui::Page(parent), m_app(app),
      m_state(new GroupPayState(std::move(objects), std::move(periods), std::move(currency), this))
{
    // The lists are already in the state, so nothing is loaded here and one redraw() fills the
    // page. It comes after buildUi(), whose m_page and m_pay it uses.
    buildUi();
    connect(m_state, &GroupPayState::changed, this, &GroupPayPage::redraw);
    connect(m_state, &GroupPayState::notice, this,
            [this](const QString& text, bool error) { common::showSnack(this, text, error); });
    redraw();
}

void GroupPayPage::buildUi()
{
    setObjectName(QStringLiteral("groupPayPage"));
    const L10n texts = L10n::of(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_page = new SectionPage(texts.t(QStringLiteral("group_payment")), 760, this);
    col->addWidget(m_page, 1);
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("groupPayBar"));
    auto* bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(16, 10, 16, 14);
    // Made without a text; redraw() writes the amount on it and decides whether it can be pressed.
    m_pay = button(QString(), nullptr, bottom, QStringLiteral("credit_card"));
    m_pay->setObjectName(QStringLiteral("groupPayButton"));
    m_pay->setMinimumHeight(48);
    m_pay->setMaximumWidth(728);
    connect(m_pay, &QPushButton::clicked, this, [this] { async::spawn(pay(), QStringLiteral("group payment")); });
    bar->addWidget(m_pay);
    // The bar stands below the scrolling page, not inside it, so the button stays in view however
    // long the list of hotels is.
    col->addWidget(bottom);
}

// Redraws everything, not just the row that was clicked: a new period changes the amount of each
// hotel, and a tick changes the sums of the periods and the button.
void GroupPayPage::redraw()
{
    const GroupPayState& s = *m_state;
    const L10n texts = L10n::of(this);
    const auto t = [&](const char* key, const L10n::Params& params = {}) {
        return texts.t(QString::fromLatin1(key), params);
    };
    QList<QWidget*> blocks;
    blocks << label(t("group_payment_text"), 14, 400, "textBody", nullptr);
    blocks << new SectionTitle(t("objects"));
    {
        auto* c = card(QStringLiteral("groupObjects"));
        for (const HotelObject& o : s.objects()) {
            auto* row = new QWidget(c);
            row->setObjectName(QStringLiteral("pick_%1").arg(o.id));
            auto* rc = new QVBoxLayout(row);
            rc->setContentsMargins(0, 2, 0, 2);
            rc->setSpacing(0);
            auto* tick = new QCheckBox(o.name, row);
            tick->setObjectName(QStringLiteral("tick"));
            tick->setFont(theme::font(15, 500));
            tick->setChecked(s.selected().contains(o.id));
            // A hotel that cannot be paid for here is still listed, but its box is disabled.
            tick->setEnabled(GroupPayState::tickable(o));
            rc->addWidget(tick);
            auto* sub = label(s.money(o.amountFor(s.period())) + dot() + s.money(o.monthly) + QStringLiteral(" / ")
                                  + t("month_short"),
                              12.5, 400, "textMuted", row);
            addIndented(rc, sub, 26);
            const qint64 id = o.id;
            // Connected after setChecked() above, so that drawing a ticked hotel does not reach
            // the state as if the user had ticked it.
            connect(tick, &QCheckBox::toggled, this, [this, id](bool on) { m_state->setTicked(id, on); });
            c->col->addWidget(row);
        }
        blocks << c;
    }
    blocks << new SectionTitle(t("pay_period"));
    {
        auto* c = card(QStringLiteral("groupPeriods"));
        // Radio buttons exclude one another by themselves only under the same parent. These sit in
        // a row widget each, so the group is what keeps a single period chosen.
        auto* group = new QButtonGroup(c);
        for (const models::PayPeriod& p : s.periods()) {
            auto* row = new QWidget(c);
            row->setObjectName(QStringLiteral("period_%1").arg(p.months));
            auto* rc = new QVBoxLayout(row);
            rc->setContentsMargins(0, 2, 0, 2);
            rc->setSpacing(0);
            QString title = t("months_n", {{QStringLiteral("n"), p.months}});
            if (p.off > 0)
                title += discount(p.off);
            auto* radio = new QRadioButton(title, row);
            radio->setObjectName(QStringLiteral("radio"));
            radio->setFont(theme::font(15, 500));
            radio->setChecked(p.months == s.period());
            group->addButton(radio);
            rc->addWidget(radio);
            // The amounts are those of this row's period, not of the chosen one. With a discount,
            // a full price of 1200 and a sum of 1080 are shown as "1200 → 1080"; without one the
            // sum stands alone.
            const QString sub = p.off > 0 ? s.money(s.full(p.months)) + QString::fromUtf8(" \u2192 ") + s.money(s.sum(p.months))
                                          : s.money(s.sum(p.months));
            auto* subtitle = label(sub, 12.5, 400, "textMuted", row);
            subtitle->setObjectName(QStringLiteral("subtitle"));
            addIndented(rc, subtitle, 26);
            const qint64 months = p.months;
            // A change of period fires toggled twice, off for the old button and on for the new
            // one. Just the second is passed on, so the state gets one call with the right months.
            connect(radio, &QRadioButton::toggled, this, [this, months](bool on) {
                if (on)
                    m_state->setPeriod(months);
            });
            c->col->addWidget(row);
        }
        blocks << c;
    }
    blocks << label(t("group_payment_renews"), 12, 400, "textMuted", nullptr);
    // A tick far down the list rebuilds the page as well, so the offset is kept here too.
    QScrollBar* bar = m_page->scrollArea() ? m_page->scrollArea()->verticalScrollBar() : nullptr;
    const int at = bar ? bar->value() : 0;
    m_page->setChildren(blocks);
    if (bar)
        bar->setValue(at);
    // Text and enabled state come from the same state as the rows above, so the price on the
    // button agrees with the line of the chosen period.
    m_pay->setText(t("pay_amount", {{QStringLiteral("price"), s.money(s.sum(s.period()))}}));
    m_pay->setEnabled(s.payable());
}

QCoro::Task<> GroupPayPage::pay()
{
    QPointer<GroupPayPage> self(this);
    // The checkout step holds a QPointer to the page and the address of the app instead of this.
    // If the page goes away during the payment, the pointer turns null and no member of the page
    // is read.
    GroupPayState::Checkout checkout = [context = QPointer<QWidget>(this), app = &m_app](Json r) {
        return checkoutFrom(context, app, std::move(r));
    };
    const bool paid = co_await m_state->pay(std::move(checkout));
    // The true given to finish() is what groupPay() awaits. If the payment did not go through, the
    // page stays open with its ticks and period, ready for another try.
    if (self && paid)
        finish(true);
}
