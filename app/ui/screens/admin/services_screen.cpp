/*
 * Lists the hotel's services as cards and starts the actions on them: switching, editing,
 * translating, deleting and adding. Data comes from ServicesScreenState, whose changed signal
 * leads to redraw, which either gives the lazy list a new number of entries or has the visible
 * ones rebound. A card's click or switch calls the state with the id the card holds at that
 * moment, and the card changes only when the state reports back. The longer actions are coroutines
 * that check after a wait whether the screen still exists before they use it again.
 */
#include "ui/screens/admin/services_screen.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/admin/services_screen_state.h"
#include "state/app_state.h"
#include "ui/screens/admin/service_edit_page.h"
#include "ui/screens/menu/menu_parts.h"
#include "ui/screens/pages/translations_page.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/common.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using models::HotelService;

namespace {

// Without a picture of its own a service shows this glyph in its box.
const QString kServiceGlyph = QStringLiteral("room_service");

// One service as a card: its first photo, its name over its price line, and
// its switch at the end. A tap anywhere but the switch opens its sheet.
class ServiceRow final : public QAbstractButton {
public:
    // Creates the card without content. Everything that depends on a service is set in bind,
    // because one row shows different services over its life.
    explicit ServiceRow(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        // The name also serves as the type mark: rebind compares it before it casts a widget to
        // ServiceRow, so both places must use the same string.
        setObjectName(QStringLiteral("serviceRow"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        // 10 px below the card belong to it.
        row->setContentsMargins(12, 12, 12, 12 + kGap);
        row->setSpacing(14);
        thumb = new menu_parts::Thumb(48, this);
        row->addWidget(thumb, 0, Qt::AlignVCenter);
        // Centred beside the picture, whether the name takes one line or two.
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addStretch(1);
        m_title = new TextView({}, this);
        m_title->setObjectName(QStringLiteral("serviceName"));
        m_title->setMaxLines(2);
        m_title->setTextFont(theme::font(15, 500));
        texts->addWidget(m_title);
        m_subtitle = TextView::line({}, this);
        m_subtitle->setObjectName(QStringLiteral("serviceLine"));
        m_subtitle->setTextFont(theme::font(12.5));
        m_subtitle->setRole(QStringLiteral("textMuted"));
        texts->addWidget(m_subtitle);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        toggle = new ui::Switch(this);
        toggle->setObjectName(QStringLiteral("serviceSwitch"));
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        // 72 px for the card, which is the 48 px picture with 12 px above and below, plus the 10
        // px gap: 82 in all.
        setMinimumHeight(72 + kGap);
        // The list rebinds rows in place: a screen reader's Press opens the
        // service shown when it pressed. The switch stays a control of its own.
        ui::pressesThroughClicks(this, ui::Inside::Controls);
    }
    // Has to overwrite every part that depends on the service, accessible texts included, or a
    // reused row would keep something of the one it showed before.
    void bind(const HotelService& s, const QString& line)
    {
        id = s.id;
        thumb->bind(s.images.isEmpty() ? QString() : s.images.first(), kServiceGlyph, true);
        m_title->setText(s.name);
        // A service that is off stays in the list with its name muted.
        m_title->setRole(s.on ? QStringLiteral("textStrong") : QStringLiteral("textMuted"));
        m_subtitle->setText(line);
        toggle->setOn(s.on);
        toggle->setTip(L10n::of(this).t(s.on ? QStringLiteral("available") : QStringLiteral("unavailable")), s.name);
        setAccessibleName(s.name);
        setAccessibleDescription(line);
    }
    QString titleText() const { return m_title->text(); }
    QString lineText() const { return m_subtitle->text(); }

    // Read by the click and switch handlers when they fire, so they act on the service shown then,
    // not on the one the row was built for.
    qint64 id = 0;
    menu_parts::Thumb* thumb;
    ui::Switch* toggle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        // Half a pixel inwards keeps the 1 px outline sharp, and the gap is left unpainted at the
        // bottom. A row 400 by 82 gets a card from 0.5 to 399.5 across and from 0.5 to 71.5 down.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kGap);
        ui::paintRoundedBox(p, card, 14, underMouse() || hasFocus() ? cc.subtleFill : cc.cardBg, cc.hairline);
    }

private:
    static constexpr int kGap = 10;
    TextView* m_title;
    TextView* m_subtitle;
};

} // namespace

ServicesScreen::ServicesScreen(AppState& app, QWidget* parent)
    : ui::Page(parent), m_app(app), m_state(new ServicesScreenState(app, this))
{
    // The loading starts last, when the widgets exist and the signals are connected, so its
    // results find a screen that can draw them.
    buildUi();
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("services load"));
}

void ServicesScreen::buildUi()
{
    setObjectName(QStringLiteral("servicesScreen"));
    const L10n texts = L10n::of(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_page = new SectionPage(texts.t(QStringLiteral("web_services")), 760, this);
    col->addWidget(m_page);
    auto* add = new FloatingButton(QStringLiteral("add"), texts.t(QStringLiteral("service_add")));
    add->setObjectName(QStringLiteral("serviceAddButton"));
    // No service means a new one. The handler cannot wait, so the coroutine is handed to spawn
    // with a label.
    connect(add, &QAbstractButton::clicked, this,
            [this] { async::spawn(edit(std::nullopt), QStringLiteral("service editor")); });
    m_page->setFloatingButton(add);
    m_list = new ui::LazyList();
    m_list->setObjectName(QStringLiteral("servicesList"));
    m_page->setList(m_list);
    m_page->setLoading(true);
}

void ServicesScreen::wire()
{
    // Returns a task that ends with the load, so the caller can tell when the refresh is over.
    m_page->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });
    connect(m_state, &ServicesScreenState::changed, this, &ServicesScreen::redraw);
    connect(m_state, &ServicesScreenState::failed, this,
            [this](std::exception_ptr error) { common::showSnack(this, common::errorText(this, error), true); });
    m_list->setRebinder([this](QWidget* w, int index) { return rebind(w, index); });
}

QString ServicesScreen::subtitle(const L10n& texts, const HotelService& s, const QString& currency)
{
    // The price is the one part that is there in any case. With a date and a maxQty of 3 the line
    // has three parts and two dots; with no date and a maxQty of 0 it is the price alone.
    QStringList parts{format::money(s.price, currency)};
    if (s.withDate)
        parts << texts.t(QStringLiteral("service_with_date"));
    if (s.maxQty > 0)
        parts << texts.t(QStringLiteral("max_n"), {{QStringLiteral("n"), QString::number(s.maxQty)}});
    return parts.join(QString::fromUtf8(" \u00B7 "));
}

void ServicesScreen::redraw()
{
    const ServicesScreenState& s = *m_state;
    m_page->setLoading(s.loading());
    // The page builds its failure view anew at each call: only when it changed.
    if (s.error() != m_shownError) {
        // Exception pointers are equal when they refer to the same exception object, so a new
        // failure replaces the view, and a null pointer passed on here ends it.
        m_shownError = s.error();
        m_page->setFailure(m_shownError);
    }
    // While loading or failed the entries stay as they were; they are brought up to date by the
    // redraw that follows a good load.
    if (s.loading() || s.error())
        return;
    const bool empty = s.services().isEmpty();
    // The empty state is itself an entry of the list, hence 1. Going from one service to none
    // therefore keeps the count at 1, and only the comparison of the empty flag notices the
    // change.
    const int count = empty ? 1 : int(s.services().size());
    if (empty != m_empty || m_list->count() != count) {
        // Set before the entries, because build and rebind choose the kind of widget by it.
        m_empty = empty;
        m_list->setEntries(count, [this](int index) { return build(index); });
    } else {
        // The same number of services (a reload, a switch): rebound in place.
        m_list->rebuildVisible();
    }
}

QWidget* ServicesScreen::build(int index)
{
    // Makes the widget and its connections once, then lets rebind fill it, so a new entry and a
    // reused one get their content by the same path.
    QWidget* w = nullptr;
    if (m_empty) {
        auto* empty = new EmptyState(kServiceGlyph, QString());
        empty->setObjectName(QStringLiteral("servicesEmpty"));
        empty->setMinimumHeight(320);
        w = empty;
    } else {
        auto* row = new ServiceRow();
        connect(row, &QAbstractButton::clicked, this,
                [this, row] { async::spawn(actions(row->id), QStringLiteral("service actions")); });
        // The row is rebound in place by the redraw the change brings.
        connect(row->toggle, &ui::Switch::asked, this, [this, row](bool on) {
            async::spawn(m_state->toggle(row->id, on), QStringLiteral("service switch"));
        });
        w = row;
    }
    rebind(w, index);
    return w;
}

bool ServicesScreen::rebind(QWidget* w, int index)
{
    // Returns false when the widget is of the wrong kind for the current list or the index lies
    // outside it; the widget is then left untouched. The casts rely on the object names given in
    // build.
    const format::Context fc = format::contextOf(this);
    if (m_empty) {
        if (w->objectName() != QLatin1String("servicesEmpty"))
            return false;
        auto* empty = static_cast<EmptyState*>(w);
        empty->setTitle(fc.t(QStringLiteral("services_empty")));
        empty->setBody(fc.t(QStringLiteral("services_empty_hint")));
        return true;
    }
    const auto& services = m_state->services();
    if (index < 0 || index >= services.size() || w->objectName() != QLatin1String("serviceRow"))
        return false;
    static_cast<ServiceRow*>(w)->bind(services[index], subtitle(fc.texts, services[index], m_state->currency()));
    return true;
}

namespace {

// Plain functions around the waits: GCC 12 cannot keep an initializer list
// alive across a co_await.
QList<ui::SheetAction> serviceActions(const format::Context& fc)
{
    // The first value of an action is the code that actions compares with, so the two must be
    // changed together. Only the deletion has the last flag set.
    return {
        {QStringLiteral("edit"), fc.t(QStringLiteral("edit")), QStringLiteral("edit")},
        {QStringLiteral("tr"), fc.t(QStringLiteral("translations")), QStringLiteral("translate")},
        {QStringLiteral("del"), fc.t(QStringLiteral("delete")), QStringLiteral("delete"), true},
    };
}

} // namespace

QCoro::Task<> ServicesScreen::actions(qint64 id)
{
    const HotelService* found = m_state->service(id);
    if (!found)
        co_return;
    QPointer<ServicesScreen> self(this);
    // A copy, since the pointer leads into the state's own data, and a reload while the sheet is
    // open could leave it dangling.
    const HotelService service = *found;
    const format::Context fc = format::contextOf(this);
    // Every task is made before its co_await: GCC 12 destroys twice a
    // temporary with a destructor made inside a co_await expression.
    QCoro::Task<QString> sheet =
        ui::showActionSheet(this, serviceActions(fc), ui::SheetHeader{service.name, {}}, 520);
    const QString code = co_await std::move(sheet);
    // The screen may be gone by now, and an empty code means there is nothing to do.
    if (!self || code.isEmpty())
        co_return;
    if (code == QLatin1String("edit")) {
        QCoro::Task<> editing = edit(service);
        co_await std::move(editing);
    } else if (code == QLatin1String("tr")) {
        ui::Navigator* nav = ui::Navigator::of(this);
        if (!nav)
            co_return;
        QCoro::Task<QVariant> translating =
            nav->push(new TranslationsPage(m_app, QStringLiteral("service"), service.id, service.name, true, nav));
        co_await std::move(translating);
    } else if (code == QLatin1String("del")) {
        // Deleting asks a second time, naming the service. The screen is checked again afterwards
        // because this is another wait.
        QCoro::Task<bool> asking = common::confirm(this, fc.t(QStringLiteral("delete")),
                                                   fc.t(QStringLiteral("delete_q")), service.name, true);
        const bool sure = co_await std::move(asking);
        if (!self || !sure)
            co_return;
        QCoro::Task<> removing = m_state->remove(service.id);
        co_await std::move(removing);
    }
}

QCoro::Task<> ServicesScreen::edit(std::optional<HotelService> service)
{
    QPointer<ServicesScreen> self(this);
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    // Built inside the navigator: the page takes its texts from the language
    // of the window it is built in.
    QCoro::Task<QVariant> editing =
        nav->push(new ServiceEditPage(m_app, std::move(service), m_state->rooms(), m_state->currency(), nav));
    // The type is tested before the value, because a QVariant of another type, such as a number,
    // could also convert to true.
    const QVariant result = co_await std::move(editing);
    // Only a save reloads the list; leaving the editor any other way does not.
    if (self && result.typeId() == QMetaType::Bool && result.toBool())
        co_await m_state->load();
}
