/*
 * Builds the hotel's settings page as a column of cards and keeps it in step with a
 * HotelSettingsState, which loads and saves the values. The cards are made once, after the first
 * successful answer, and each setting is entered in a table of rows with an optional visibility
 * test and refresh function. A user's change goes to the state; when the state or the app reports
 * a change, redraw() runs through that table again. The guest design card is handled apart, as it
 * comes and goes with the load's success. The page must be deleted before the state, because
 * widgets still save while they are going.
 */
#include "ui/screens/hotel/hotel_settings_screen.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "state/app_state.h"
#include "state/hotel/hotel_settings_state.h"
#include "ui/icons.h"
#include "ui/screens/admin/plan_screen.h"
#include "ui/screens/hotel/color_setting.h"
#include "ui/screens/hotel/guest_design_card.h"
#include "ui/screens/setting_rows.h"
#include "ui/theme.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/common.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/forms.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/image_source.h"
#include "ui/widgets/item_row.h"
#include "ui/widgets/linear_progress.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/row_parts.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/snack_failures.h"
#include "ui/widgets/text_setting.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using models::Json;

namespace {

// The public addresses the social fields are written after.
const QString kInstagramPrefix = QStringLiteral("https://instagram.com/");
const QString kWhatsAppPrefix = QStringLiteral("https://wa.me/");
const QString kTelegramPrefix = QStringLiteral("https://t.me/");
// Given to the booking link's field as its hint, never as a value.
const QString kBookingExample = QStringLiteral("https://www.booking.com/hotel/xx/your-hotel.html#tab-reviews");
// What a card's changing subtitle is made with, before the data is in.
const QString kSubtitleMark = QStringLiteral("\u2060");
const QString kMapsExample = QStringLiteral("https://g.page/r/your-place-id/review");

// Spares the callers from naming members; a field that needs nothing special passes {} instead.
TextSettingOptions textOptions(std::optional<QString> hint, QString prefix, int lines, std::optional<int> maxLength,
                               std::optional<TextKeyboard> keyboard)
{
    TextSettingOptions options;
    options.hint = std::move(hint);
    options.prefix = std::move(prefix);
    options.lines = lines;
    options.maxLength = maxLength;
    options.keyboard = keyboard;
    return options;
}

// A text field's save: by value, so that a field's save on leaving reaches
// the state (alive until the cards are gone) without the field.
QCoro::Task<bool> saveText(QPointer<HotelSettingsState> state, QString name, QString text)
{
    if (!state)
        co_return false;
    QCoro::Task<bool> save = state->set(name, text);
    co_return co_await std::move(save);
}

// Starts a save and returns at once, for callbacks that cannot wait. The state's success or
// failure answer is dropped here.
void saveLater(HotelSettingsState* state, const QString& name, const QString& value, bool quiet = false)
{
    // No captures: the arguments are copied into the coroutine, so they stay valid after this
    // function and its lambda are gone. The state is held by a guarded pointer for the same
    // reason.
    auto run = [](QPointer<HotelSettingsState> state, QString name, QString value, bool quiet) -> QCoro::Task<> {
        if (!state)
            co_return;
        QCoro::Task<bool> save = state->set(name, value, quiet);
        co_await std::move(save);
    };
    async::spawn(run(state, name, value, quiet), QStringLiteral("setting save"));
}

// A stored picture of the hotel (the logo, the background), or a symbol
// for none or for one that cannot be had.
class SettingImage final : public QWidget {
public:
    SettingImage(QSize size, QWidget* parent) : QWidget(parent) { setFixedSize(size); }
    // A negative radius asks for a circle; zero or more is used as it is.
    void setRadius(qreal radius)
    {
        m_radius = radius;
        update();
    }
    // Shows the symbol at once and loads the picture behind it. The same reference again is
    // ignored, so redraws cost nothing, and a picture that failed is not asked for again until its
    // reference changes.
    void setReference(const QString& reference)
    {
        if (reference == m_reference)
            return;
        // Stored before the load starts, because the arriving picture is checked against it.
        m_reference = reference;
        m_image = QImage();
        m_failed = false;
        update();
        ui::ImageSource* source = ui::imageSource();
        // With nothing to load the widget keeps the plain symbol; m_failed stays false, so the
        // broken one is not shown.
        if (reference.isEmpty() || !source)
            return;
        auto load = [](ui::ImageSource* source, QPointer<SettingImage> self, QString ref) -> QCoro::Task<> {
            const QImage image = co_await source->image(ref, 200);
            // Answers may come out of order. If "a" is asked for and then "b", a late "a" no
            // longer matches m_reference and is thrown away instead of covering "b".
            if (!self || self->m_reference != ref)
                co_return;
            self->m_image = image;
            // A null image is how a failed load shows itself here.
            self->m_failed = image.isNull();
            self->update();
        };
        async::spawn(load(source, this, reference), QStringLiteral("setting image"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        // Half the width makes a circle of a square widget: 64 wide gives a radius of 32.
        const qreal radius = m_radius < 0 ? r.width() / 2 : m_radius;
        if (!m_image.isNull()) {
            ui::paintRoundedImage(p, r, radius, m_image, ui::ImageFit::Cover, ThemeX::cc().subtleFill);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeX::cc().subtleFill);
        p.drawRoundedRect(r, radius, radius);
        // 24 by 24 about the centre; in the 64 by 64 logo box it runs from 20 to 44.
        const QRectF glyph(r.center().x() - 12, r.center().y() - 12, 24, 24);
        icons::paint(p, m_failed ? QStringLiteral("broken_image") : QStringLiteral("image"), ThemeX::cc().textMuted,
                     glyph);
    }

private:
    QString m_reference;
    QImage m_image;
    bool m_failed = false;
    // The background's preview never calls setRadius() and so keeps this value.
    qreal m_radius = 10; // below 0: a circle
};

// The storage's fill: 8 high with round ends, coloured by how full it is.
class StorageBar final : public QWidget {
public:
    explicit StorageBar(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("storageBar"));
        setFixedHeight(8);
    }
    // The fill is a share of the width, not a percentage: 0.25 colours a quarter of the bar.
    void set(double fill, const QColor& color)
    {
        m_fill = fill;
        m_color = color;
        update();
    }
    double fill() const { return m_fill; }
    const QColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeX::cc().subtleFill);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        // An empty storage shows the track alone.
        if (m_fill <= 0)
            return;
        const qreal w = width() * m_fill;
        // The bar grows from the reading side. At a width of 200 and a fill of 0.25 it covers 0 to
        // 50, or 150 to 200 from right to left.
        const QRectF bar(layoutDirection() == Qt::RightToLeft ? width() - w : 0, 0, w, height());
        p.setBrush(m_color);
        p.drawRoundedRect(bar, 4, 4);
    }

private:
    double m_fill = 0;
    QColor m_color;
};

// Comes without a text: the background's button gets a fixed one, the logo's changes with whether
// a logo exists.
QPushButton* uploadButton(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(icons::icon(QStringLiteral("upload"), ThemeX::cs().primary, 18), QString(), parent);
    b->setObjectName(name);
    theme::setKind(b, "outlined");
    return b;
}

} // namespace

// buildUi() makes the page that wire() and redraw() use, so it comes first. The signals are
// connected before the load starts, so that no change it reports is missed.
HotelSettingsScreen::HotelSettingsScreen(AppState& app, QWidget* parent)
    : ui::Page(parent), m_app(app), m_state(new HotelSettingsState(app, this))
{
    setObjectName(QStringLiteral("hotelSettingsScreen"));
    buildUi();
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("hotel settings load"));
}

// The exchange empties m_page before the delete begins, which makes redraw() return at its first
// test if a save reports a change. The state is a child of the screen and is deleted only after
// this body, with the other children.
HotelSettingsScreen::~HotelSettingsScreen()
{
    // The design card's pending save and the text fields' saves on leaving
    // go through the state, which must still be there.
    // Nothing redraws meanwhile: the saves change the values as they start.
    delete std::exchange(m_page, nullptr);
    // The design card was a child of the page and went with it; only the pointer is left to clear.
    m_design = nullptr;
}

// Asks the row's condition, not the widget, so the answer holds even while the page itself is not
// visible. A row without a condition counts as shown, an unknown name as not shown.
bool HotelSettingsScreen::rowShown(const QString& name) const
{
    for (const Row& r : m_rows)
        if (r.name == name)
            return !r.shown || r.shown();
    return false;
}

// A choice is either a field of its own or sits in a slot whose items arrive with the data. An
// unknown name or a row of another kind gives null.
ChoiceField* HotelSettingsScreen::choice(const QString& name) const
{
    QWidget* row = m_rowWidgets.value(name);
    if (auto* slot = qobject_cast<ChoiceSlot*>(row))
        return slot->field();
    return qobject_cast<ChoiceField*>(row);
}

// Only the cards whose subtitle changes are registered; any other key gives an empty text.
QString HotelSettingsScreen::subtitle(const QString& card) const
{
    QLabel* label = m_subtitles.value(card);
    return label ? label->text() : QString();
}

TextSetting* HotelSettingsScreen::text(const QString& name) const
{
    return qobject_cast<TextSetting*>(m_rowWidgets.value(name));
}

QAbstractButton* HotelSettingsScreen::langChip(const QString& code) const { return m_langChips.value(code); }

// One key serves as the title's text key, the object name and the name in m_cards. The order of
// calls is the order of the cards on the page, since each is appended to m_blocks.
TitledCard* HotelSettingsScreen::addCard(const QString& key, std::optional<QString> subtitle, const QString& icon)
{
    auto* card = new TitledCard(L10n::of(this).t(key), std::move(subtitle), icon, {}, m_page);
    card->setObjectName(QStringLiteral("card_") + key);
    m_cards.insert(key, card);
    m_blocks.append(card);
    return card;
}

// Enters a widget in the table that redraw() runs through. Without a refresh function the widget
// is only shown or hidden; without a name it cannot be looked up later.
void HotelSettingsScreen::addRow(TitledCard* card, const QString& name, QWidget* widget, std::function<bool()> shown,
                                 std::function<void()> refresh)
{
    card->addRow(widget);
    m_rows.append(Row{name, widget, std::move(shown), std::move(refresh)});
    if (!name.isEmpty())
        m_rowWidgets.insert(name, widget);
}

// A choice between whole numbers. The field works with texts, so each number becomes its decimal
// text as the item's key, and that text is what gets saved under the setting's name.
ChoiceField* HotelSettingsScreen::addChoice(TitledCard* card, const QString& name, const QString& label,
                                            std::vector<std::pair<int, QString>> options, int def,
                                            std::optional<QString> hint, std::function<bool()> shown)
{
    ChoiceField::Items items;
    for (const auto& [value, text] : options)
        items.emplace_back(QString::number(value), text);
    auto* field = new ChoiceField(label, std::move(hint), std::nullopt, std::move(items),
                                  [this, name](QString value) { saveLater(m_state, name, value); }, card);
    field->setObjectName(QStringLiteral("c_") + name);
    field->combo()->setAccessibleName(label);
    // A setting the server has left empty shows the default. This only displays it: nothing is
    // saved until the user chooses.
    addRow(card, name, field, std::move(shown), [this, field, name, def] {
        const int value = m_state->v(name).isEmpty() ? def : m_state->iv(name, def);
        field->setValue(QString::number(value));
    });
    return field;
}

// The value is read here and never again, as the row gets no refresh function; a redraw cannot
// overwrite what the user is typing. It also means the state must hold the data before a text
// field is made.
TextSetting* HotelSettingsScreen::addText(TitledCard* card, const QString& name, const QString& label,
                                          TextSettingOptions options, std::function<bool()> shown)
{
    // The save must not go through the screen: a field also saves while it is being destroyed,
    // when the screen is already in its destructor.
    QPointer<HotelSettingsState> state(m_state);
    auto* field = new TextSetting(
        label, m_state->v(name), [state, name](QString text) { return saveText(state, name, text); },
        std::move(options), card);
    field->setObjectName(QStringLiteral("t_") + name);
    addRow(card, name, field, std::move(shown));
    return field;
}

// Only the empty page; redraw() adds the cards when the data is there.
void HotelSettingsScreen::buildUi()
{
    m_page = SectionPage::fill(this, L10n::of(this).t(QStringLiteral("web_settings")));
}

// Run once by redraw(), as it adds to the tables without clearing them. The lambdas stored in rows
// hold the state by plain pointer, which is sound because the page and its rows' widgets go before
// the state does.
void HotelSettingsScreen::buildCards()
{
    const L10n texts = L10n::of(this);
    // This helper and the next refer to the local texts, so they may be used only during this
    // call. Refresh functions that need texts later take a copy or ask L10n again.
    auto t = [&texts](const char* key) { return texts.t(QString::fromLatin1(key)); };
    auto n = [&texts](const char* key, int value) {
        return texts.t(QString::fromLatin1(key), {{QStringLiteral("n"), value}});
    };
    const std::vector<std::pair<int, QString>> onOff{{1, t("on")}, {0, t("off")}};
    HotelSettingsState* s = m_state;


    // 1. Profile.
    TitledCard* profile = addCard(QStringLiteral("set_profile"), std::nullopt, QStringLiteral("hotel"));
    addText(profile, QStringLiteral("name"), t("hotel_name"), textOptions(std::nullopt, QString(), 1, 100, std::nullopt));
    addText(profile, QStringLiteral("law_company_number"), t("phone"), textOptions(std::nullopt, QString(), 1, std::nullopt, TextKeyboard::Phone));
    {
        // A slot and not a plain field, because the cities come from the server and may differ
        // after each load.
        auto* city = new ChoiceSlot(t("city"), [this](QString v) { saveLater(m_state, QStringLiteral("city"), v); }, profile);
        city->setObjectName(QStringLiteral("c_city"));
        addRow(
            profile, QStringLiteral("city"), city,
            [s] { return !models::asList(models::member(s->data(), "cities")).empty(); },
            [s, city] {
                // The list is built anew at each refresh. An entry without an id gets the key "0"
                // and one without a name an empty label; neither is left out.
                ChoiceField::Items items;
                for (const Json& e : models::asList(models::member(s->data(), "cities"))) {
                    const Json o = models::asMap(e);
                    items.emplace_back(QString::number(models::asInt(models::member(o, "id")).value_or(0)),
                                       models::asStr(models::member(o, "name")).value_or(QString()));
                }
                city->set(std::move(items), QString::number(s->iv(QStringLiteral("city"))));
            });
    }
    addText(profile, QStringLiteral("law_company_adress"), t("address"), {});
    {
        // Works as the city row does: items from the data, and hidden while the server offers no
        // currencies.
        auto* currency = new ChoiceSlot(t("hotel_currency"), [this](QString v) { saveLater(m_state, QStringLiteral("currency"), v); }, profile);
        currency->setObjectName(QStringLiteral("c_currency"));
        addRow(
            profile, QStringLiteral("currency"), currency,
            [s] { return !models::asList(models::member(s->data(), "currencies")).empty(); },
            [s, currency] {
                ChoiceField::Items items;
                for (const Json& e : models::asList(models::member(s->data(), "currencies"))) {
                    const Json o = models::asMap(e);
                    items.emplace_back(QString::number(models::asInt(models::member(o, "id")).value_or(0)),
                                       models::asStr(models::member(o, "name")).value_or(QString()));
                }
                currency->set(std::move(items), QString::number(s->iv(QStringLiteral("currency"))));
            });
    }
    {
        // The languages are the program's own and do not change, so the items are made once and
        // only the choice is refreshed.
        ChoiceField::Items langs;
        for (const QString& code : L10n::codes())
            langs.emplace_back(code, L10n::nameOf(code));
        auto* lang = new ChoiceField(t("hotel_language"), t("hotel_language_hint"), std::nullopt, std::move(langs),
                                     [this](QString v) { saveLater(m_state, QStringLiteral("lang"), v); }, profile);
        lang->setObjectName(QStringLiteral("c_lang"));
        // The stored value passes through langKey() before it is matched with the items' keys.
        addRow(profile, QStringLiteral("lang"), lang, {},
               [s, lang] { lang->setValue(HotelSettingsState::langKey(s->v(QStringLiteral("lang")))); });
    }
    addText(profile, QStringLiteral("wifi_ssid"), t("wifi_name"), {});
    addText(profile, QStringLiteral("wifi"), t("wifi_password"), {});

    // 2. The guest design card takes its place once the first answer is in.
    m_designIndex = int(m_blocks.size());

    // 3. Logo and background.
    TitledCard* logo = addCard(QStringLiteral("set_logo_bg"), t("set_logo_bg_hint"), QStringLiteral("image"));
    // Both logo modes, 1 and 2, count as on. The upload row and the options for shape, size and
    // transparency share this test.
    auto logoOn = [s] { return s->iv(QStringLiteral("company_logo")) != 0; };
    addChoice(logo, QStringLiteral("company_logo"), t("company_logo"),
              {{1, t("logo_with_name")}, {2, t("logo_only")}, {0, t("off")}});
    {
        auto* row = new QWidget(logo);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(16);
        auto* preview = new SettingImage(QSize(64, 64), row);
        preview->setObjectName(QStringLiteral("logoPreview"));
        line->addWidget(preview);
        m_logoButton = uploadButton(row, QStringLiteral("logoUpload"));
        line->addWidget(m_logoButton);
        line->addStretch(1);
        connect(m_logoButton, &QPushButton::clicked, this,
                [this] { async::spawn(upload(QStringLiteral("company_img")), QStringLiteral("logo upload")); });
        // "logo_row" is a name for looking the row up, not a setting; the picture is saved under
        // "company_img" by upload().
        addRow(logo, QStringLiteral("logo_row"), row, logoOn, [this, s, preview] {
            const L10n texts = L10n::of(this);
            const std::optional<QString> ref = models::asStr(models::member(s->data(), "logo"));
            // Round, also when no style is stored, passes -1 for a circle; any other style uses
            // corners of 10.
            preview->setRadius(s->iv(QStringLiteral("logo_style"), 1) == 1 ? -1 : 10);
            preview->setReference(ref.value_or(QString()));
            m_logoButton->setText(texts.t(ref && !ref->isEmpty() ? QStringLiteral("replace_logo") : QStringLiteral("upload_logo")));
            // One upload at a time: the state's flag disables this button and the background's
            // together.
            m_logoButton->setEnabled(!s->uploading());
        });
    }
    addChoice(logo, QStringLiteral("logo_style"), t("logo_shape"), {{1, t("logo_round")}, {2, t("logo_square")}}, 1,
              std::nullopt, logoOn);
    // The numbers are the stored values and the order is the one shown: standard, small, large are
    // kept as 1, 3, 2. Sorting them would spoil the menu, renumbering them the saved settings.
    addChoice(logo, QStringLiteral("logo_size"), t("logo_size"),
              {{1, t("size_standard")}, {3, t("size_small")}, {2, t("size_large")}}, 1, std::nullopt, logoOn);
    addChoice(logo, QStringLiteral("trp_logo"), t("logo_transparency"), {{1, t("off")}, {2, t("on")}, {3, t("own_value")}},
              1, std::nullopt, logoOn);
    // Two conditions: the logo is on and its transparency is set to an own value, 3. Turning the
    // logo off hides the field without touching its number.
    addText(logo, QStringLiteral("trp_logo_val"), t("transparency_percent"), textOptions(std::nullopt, QString(), 1, std::nullopt, TextKeyboard::Number),
            [s, logoOn] { return logoOn() && s->iv(QStringLiteral("trp_logo"), 1) == 3; });
    addChoice(logo, QStringLiteral("show_room_name"), t("show_room_name"), {{1, t("on")}, {0, t("off")}}, 1);
    // Decides which row follows: 1 shows the picture and its upload button, 2 the colour, 0
    // neither.
    addChoice(logo, QStringLiteral("background"), t("guest_background"),
              {{0, t("off")}, {1, t("bg_image")}, {2, t("bg_color")}});
    {
        auto* row = new QWidget(logo);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(16);
        auto* preview = new SettingImage(QSize(54, 96), row);
        preview->setObjectName(QStringLiteral("backgroundPreview"));
        line->addWidget(preview);
        m_bgButton = uploadButton(row, QStringLiteral("backgroundUpload"));
        m_bgButton->setText(t("bg_image_pick"));
        line->addWidget(m_bgButton);
        line->addStretch(1);
        connect(m_bgButton, &QPushButton::clicked, this,
                [this] { async::spawn(upload(QStringLiteral("background_img")), QStringLiteral("background upload")); });
        addRow(
            logo, QStringLiteral("background_row"), row, [s] { return s->iv(QStringLiteral("background")) == 1; },
            [this, s, preview] {
                preview->setReference(models::asStr(models::member(s->data(), "background_img")).value_or(QString()));
                m_bgButton->setEnabled(!s->uploading());
            });
    }
    // The field keeps no choice of its own. A picked colour is saved, and it appears only when the
    // state reports it and the refresh below sets it.
    m_color = new ColorSetting(t("bg_color"), QStringLiteral("#1A1A2E"),
                               [this](QString c) { saveLater(m_state, QStringLiteral("background_color"), c); }, logo);
    addRow(
        logo, QStringLiteral("background_color"), m_color, [s] { return s->iv(QStringLiteral("background")) == 2; },
        [this, s] {
            // An empty value shows the same colour the field was made with; it is not saved.
            const QString v = s->v(QStringLiteral("background_color"));
            m_color->setValue(v.isEmpty() ? QStringLiteral("#1A1A2E") : v);
        });
    {
        // Needs no refresh: its condition alone makes it appear while an upload runs.
        auto* progress = new LinearProgress(logo);
        progress->setObjectName(QStringLiteral("uploadProgress"));
        progress->setFixedHeight(2);
        addRow(logo, QStringLiteral("upload_progress"), progress, [s] { return s->uploading(); });
    }

    // 4. Menu and orders.
    TitledCard* menu = addCard(QStringLiteral("set_menu_orders"), t("set_menu_orders_hint"), QStringLiteral("restaurant_menu"));
    addChoice(menu, QStringLiteral("m_style"), t("menu_style"),
              {{1, t("menu_style_cards")}, {3, t("menu_style_list")}, {2, t("menu_style_book")}}, 1);
    addChoice(menu, QStringLiteral("menu_order"), t("menu_order"),
              {{1, t("menu_order_room")}, {2, t("menu_order_list")}, {3, t("menu_order_view")}}, 1);

    // 5. Guest languages.
    TitledCard* langs = addCard(QStringLiteral("guest_langs"), kSubtitleMark, QStringLiteral("translate"));
    // The card is made with an invisible mark as its subtitle so that it has a label at all. The
    // same mark is used to get hold of that label, and the refresh writes the real text into it.
    QLabel* langsSubtitle = cardSubtitle(langs, kSubtitleMark);
    m_subtitles.insert(QStringLiteral("guest_langs"), langsSubtitle);
    // One row holds all the chips, so its refresh does the work for each: selected, visible and
    // tappable. The texts are captured by value because the local ones end with buildCards().
    addRow(langs, QStringLiteral("guest_langs"), buildLangs(langs), {}, [this, s, langsSubtitle, texts] {
        langsSubtitle->setText(texts.t(QStringLiteral("guest_langs_hint"), {{QStringLiteral("n"), s->guestLangsMax()}}));
        const QString hotel = s->hotelLang();
        const QStringList selection = s->guestLangs();
        for (auto it = m_langChips.cbegin(); it != m_langChips.cend(); ++it) {
            auto* chip = static_cast<TabChip*>(it.value());
            // Changed as a copy of the whole data, so that the chip keeps its label and its tap
            // function.
            TabChipData data = chip->data();
            data.selected = selection.contains(it.key());
            chip->setData(data);
            // The hotel's own language is not offered as an extra one. Its chip is hidden, not
            // removed, as the hotel's language can be changed on this same page.
            chip->setVisible(it.key() != hotel);
            chip->setEnabled(s->langTappable(it.key()));
        }
    });

    // 6. Social.
    TitledCard* social = addCard(QStringLiteral("set_social"), std::nullopt, QStringLiteral("public"));
    addChoice(social, QStringLiteral("social_status"), t("set_social_show"), onOff);
    addText(social, QStringLiteral("instagram"), QStringLiteral("Instagram"), textOptions(std::nullopt, kInstagramPrefix, 1, std::nullopt, std::nullopt));
    // Value 2 swaps the fields below: the website's address takes the place of the number. With 0
    // the number stays visible, so it can be entered before the switch is turned on.
    addChoice(social, QStringLiteral("wp_status"), QStringLiteral("WhatsApp"),
              {{1, t("on")}, {2, t("wp_site")}, {0, t("off")}});
    addText(social, QStringLiteral("whatsapp"), t("whatsapp_number"),
            textOptions(std::nullopt, kWhatsAppPrefix, 1, std::nullopt, TextKeyboard::Phone),
            [s] { return s->iv(QStringLiteral("wp_status")) != 2; });
    addText(social, QStringLiteral("website"), t("website"),
            textOptions(QStringLiteral("https://\u2026"), QString(), 1, std::nullopt, TextKeyboard::Address),
            [s] { return s->iv(QStringLiteral("wp_status")) == 2; });
    addText(social, QStringLiteral("telegram"), QStringLiteral("Telegram"), textOptions(std::nullopt, kTelegramPrefix, 1, std::nullopt, std::nullopt));

    // 7. Guest functions.
    TitledCard* functions = addCard(QStringLiteral("set_guest_functions"), std::nullopt, QStringLiteral("room_service"));
    addChoice(functions, QStringLiteral("auth_status"), t("guest_auth"),
              {{0, t("off")}, {1, t("guest_auth_email")}, {2, t("guest_auth_pin")}});
    addChoice(functions, QStringLiteral("location_status"), t("taxi_order"), onOff);
    addChoice(functions, QStringLiteral("remote_service"), t("remote_service"),
              {{1, t("on")}, {2, t("own_text")}, {0, t("off")}}, 1);
    addText(functions, QStringLiteral("remote_service_text"), t("remote_service_text"), {},
            [s] { return s->iv(QStringLiteral("remote_service"), 1) == 2; });
    {
        // The labels belong to the keys by position only: ten of them, from 5 minutes to 7 days.
        // ttlOptions() must keep this order and may not return more than ten, or the loop would
        // read past the array.
        const QStringList keys = HotelSettingsState::ttlOptions();
        const QString labels[] = {n("minutes_n", 5), n("minutes_n", 10), n("minutes_n", 30), n("hours_n", 1),
                                  n("hours_n", 6),   n("hours_n", 12),   n("hours_n", 24),   n("hours_n", 48),
                                  n("hours_n", 72),  n("days_n", 7)};
        ChoiceField::Items items;
        for (int i = 0; i < keys.size(); ++i)
            items.emplace_back(keys[i], labels[i]);
        auto* ttl = new ChoiceField(t("chat_ttl"), std::nullopt, std::nullopt, std::move(items),
                                    [this](QString v) { saveLater(m_state, QStringLiteral("chat_ttl_hours"), v); },
                                    functions);
        ttl->setObjectName(QStringLiteral("c_chat_ttl_hours"));
        // The stored value goes through ttlKey(), which gives the key to select among the items.
        addRow(functions, QStringLiteral("chat_ttl_hours"), ttl, {},
               [s, ttl] { ttl->setValue(HotelSettingsState::ttlKey(s->v(QStringLiteral("chat_ttl_hours")))); });
    }
    addChoice(functions, QStringLiteral("room_update_limit"), t("room_update_limit"),
              {{0, t("no_limit")},
               {1, QStringLiteral("1")},
               {2, QStringLiteral("2")},
               {3, QStringLiteral("3")},
               {5, QStringLiteral("5")},
               {10, QStringLiteral("10")}});
    // The values are seconds, whatever the label's unit: 60 reads as 1 minute and 300 as 5
    // minutes.
    addChoice(functions, QStringLiteral("request_interval"), t("request_interval"),
              {{0, t("no_limit")},
               {5, n("seconds_n", 5)},
               {10, n("seconds_n", 10)},
               {30, n("seconds_n", 30)},
               {60, n("minutes_n", 1)},
               {300, n("minutes_n", 5)}});

    // 8. Reviews.
    TitledCard* reviews = addCard(QStringLiteral("reviews"), std::nullopt, QStringLiteral("star"));
    // The booking link is wanted in both active modes, 1 and 2; the other two links only in mode
    // 1.
    addChoice(reviews, QStringLiteral("reviews_status"), t("reviews_status"),
              {{1, t("on")}, {2, t("reviews_to_booking")}, {0, t("off")}});
    addText(reviews, QStringLiteral("booking"), t("booking_link"),
            textOptions(kBookingExample, QString(), 1, std::nullopt, TextKeyboard::Address),
            [s] { return s->iv(QStringLiteral("reviews_status")) != 0; });
    addText(reviews, QStringLiteral("google_review"), t("google_review_link"),
            textOptions(kMapsExample, QString(), 1, std::nullopt, TextKeyboard::Address),
            [s] { return s->iv(QStringLiteral("reviews_status")) == 1; });
    addText(reviews, QStringLiteral("tripadvisor"), t("tripadvisor_link"),
            textOptions(t("review_links_hint"), QString(), 1, std::nullopt, TextKeyboard::Address),
            [s] { return s->iv(QStringLiteral("reviews_status")) == 1; });

    // 9. The AI assistant, when the plan has it.
    TitledCard* ai = addCard(QStringLiteral("ai_assistant"), std::nullopt, QStringLiteral("auto_awesome"));
    // Hides the rows for mode, delay and description while the assistant is off. Whether the whole
    // card appears is decided at the end of redraw().
    auto aiOn = [s] { return s->iv(QStringLiteral("ai_chat_enabled")) == 1; };
    addChoice(ai, QStringLiteral("ai_chat_enabled"), t("ai_assistant"), onOff);
    {
        auto* balance = new ui::ItemRow(QStringLiteral("payments"), QStringLiteral("primary"), true, ai);
        balance->setObjectName(QStringLiteral("aiBalance"));
        balance->setTexts(t("ai_balance"), t("ai_balance_link_hint"));
        connect(balance, &QAbstractButton::clicked, this, [this] {
            // Without a navigator around the screen the tap does nothing.
            if (ui::Navigator* nav = ui::Navigator::of(this))
                nav->open(new PlanScreen(m_app, nav));
        });
        // The condition concerns the signed-in user and not the hotel's data, which is one reason
        // why wire() also listens to the app's changes.
        AppState* app = &m_app;
        addRow(ai, QStringLiteral("ai_balance"), balance,
               [app] { return app->me() && app->me()->has(QStringLiteral("plan")); });
    }
    addChoice(ai, QStringLiteral("ai_chat_mode"), t("ai_mode"), {{1, t("ai_mode_1")}, {2, t("ai_mode_2")}}, 1,
              t("ai_mode_hint"), aiOn);
    addText(ai, QStringLiteral("ai_chat_delay"), t("ai_delay"),
            textOptions(t("ai_delay_hint"), QString(), 1, std::nullopt, TextKeyboard::Number), aiOn);
    addText(ai, QStringLiteral("ai_chat_description"), t("ai_description"),
            textOptions(t("ai_description_hint"), QString(), 6, std::nullopt, std::nullopt), aiOn);

    // 10. Storage.
    TitledCard* storage = addCard(QStringLiteral("storage"), kSubtitleMark, QStringLiteral("folder_zip"));
    QLabel* storageSubtitle = cardSubtitle(storage, kSubtitleMark);
    m_subtitles.insert(QStringLiteral("storage"), storageSubtitle);
    {
        auto* bar = new StorageBar(storage);
        // This row's refresh also writes the card's subtitle. redraw() refreshes hidden rows too,
        // and that matters here: with unlimited storage the bar is hidden, yet the subtitle still
        // has to say so.
        addRow(
            storage, QStringLiteral("storage_bar"), bar,
            [s] { return !HotelSettingsState::storageOf(s->data()).unlimited; },
            [s, bar, storageSubtitle, texts] {
                const HotelSettingsState::Storage st = HotelSettingsState::storageOf(s->data());
                // The used space is shown with one decimal, so 12.34 reads as 12.3; the limit is
                // shown as the state gives it.
                storageSubtitle->setText(st.unlimited
                                         ? texts.t(QStringLiteral("storage_unlimited"))
                                         : texts.t(QStringLiteral("storage_used"),
                                                   {{QStringLiteral("used"), QString::number(st.usedMb, 'f', 1)},
                                                    {QStringLiteral("max"), st.maxMb}}));
                const ChatColors& cc = ThemeX::cc();
                using Level = HotelSettingsState::Storage::Level;
                // The thresholds belong to the state; here a level is only turned into a colour,
                // with positive for everything below a warning.
                bar->set(st.fill, st.level == Level::Danger    ? cc.danger
                                  : st.level == Level::Warning ? cc.warning
                                                               : cc.positive);
            });
        auto* clear = new ui::ItemRow(QStringLiteral("delete"), QStringLiteral("danger"), false, storage);
        clear->setObjectName(QStringLiteral("storageClear"));
        clear->setTexts(t("storage_clear"), t("storage_clear_hint"));
        connect(clear, &QAbstractButton::clicked, this,
                [this] { async::spawn(clearStorage(), QStringLiteral("storage clear")); });
        addRow(storage, QStringLiteral("storage_clear"), clear);
    }

    // 11. Security.
    TitledCard* security = addCard(QStringLiteral("security"), std::nullopt, QStringLiteral("lock"));
    {
        auto* password = new ui::ItemRow(QStringLiteral("key"), QStringLiteral("textMuted"), false, security);
        password->setObjectName(QStringLiteral("changePassword"));
        connect(password, &QAbstractButton::clicked, this,
                [this] { async::spawn(changePassword(), QStringLiteral("password change")); });
        // The texts are set in the refresh because the second line is the account's e-mail
        // address, which can differ after a load.
        addRow(security, QStringLiteral("change_password"), password, {}, [s, password, texts] {
            password->setTexts(texts.t(QStringLiteral("change_password")), models::asStr(models::member(s->data(), "email")).value_or(QString()));
        });
        // Only the icon warns: the title reads like the password's beside it.
        auto* sessions = new ui::ItemRow(QStringLiteral("logout"), QStringLiteral("danger"), false, security, false);
        sessions->setObjectName(QStringLiteral("endWebSessions"));
        sessions->setTexts(t("end_web_sessions"), t("end_web_sessions_hint"));
        connect(sessions, &QAbstractButton::clicked, this,
                [this] { async::spawn(endWebSessions(), QStringLiteral("end web sessions")); });
        addRow(security, QStringLiteral("end_web_sessions"), sessions);
    }
}

// Makes a chip for each language of the program, all unselected; the row's refresh in buildCards()
// sets their real condition before they are shown.
QWidget* HotelSettingsScreen::buildLangs(TitledCard* card)
{
    auto* box = new QWidget(card);
    box->setObjectName(QStringLiteral("guestLangChips"));
    auto* flow = new FlowLayout(box, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& code : L10n::codes()) {
        auto* chip = new TabChip(TabChipData{L10n::nameOf(code), false,
                                             [this, code] {
                                                 // The tap only asks the state, which decides what
                                                 // becomes of the selection. The chip changes at the
                                                 // next redraw.
                                                 async::spawn(m_state->tapGuestLang(code),
                                                              QStringLiteral("guest language"));
                                             },
                                             std::nullopt},
                                 box);
        chip->setObjectName(QStringLiteral("lang_") + code);
        flow->addWidget(chip);
        m_langChips.insert(code, chip);
    }
    return box;
}

// Called once: a second call would connect the signals again and show each notice twice.
void HotelSettingsScreen::wire()
{
    m_page->setOnRefresh([this]() -> QCoro::Task<> { return m_state->load(); });
    connect(m_state, &HotelSettingsState::changed, this, [this] { redraw(); });
    common::snackFailures(this, m_state);
    // A negative number means that the text has no place for one; zero is a real count and is put
    // in.
    connect(m_state, &HotelSettingsState::notice, this, [this](const QString& key, int n) {
        const L10n texts = L10n::of(this);
        common::showSnack(this, n < 0 ? texts.t(key) : texts.t(key, {{QStringLiteral("n"), n}}));
    });
    // Rows such as the AI balance depend on the signed-in user, not on the hotel's data.
    connect(&m_app, &AppState::changed, this, [this] { redraw(); });
}

// Brings the design card into line with the load: none while loading or after an error, new data
// for the one that exists, otherwise a new one. The other cards stay, hidden or not, once they are
// made.
void HotelSettingsScreen::syncDesignCard()
{
    const bool cards = !m_state->loading() && !m_state->error();
    if (!cards) {
        if (m_design) {
            // A failed load shows the error view: the card goes (sending what
            // it holds) and the next answer makes it afresh.
            GuestDesignCard* card = std::exchange(m_design, nullptr);
            // Taken out of the list and out of m_design before the delete. The card sends its
            // pending save as it goes, and a redraw caused by that must not find the half-deleted
            // card.
            m_blocks.removeAll(card);
            delete card;
        }
        return;
    }
    if (m_design) {
        m_design->setData(m_state->data());
        return;
    }
    // The design card takes a place among the others, so it waits until they exist.
    if (m_blocks.isEmpty())
        return;
    // The callbacks hold the state and not the screen: the card may call them from its destructor
    // while the screen is being destroyed.
    QPointer<HotelSettingsState> state(m_state);
    // Not a coroutine itself: it passes on the task of saveText(), which has its own copies of the
    // arguments. The answer tells the card whether the theme was saved.
    auto apply = [state](QString id) -> QCoro::Task<bool> { return saveText(state, QStringLiteral("guest_theme"), id); };
    auto vars = [state](Json vars) {
        // All overrides travel as one JSON text under one setting, so each save replaces the whole
        // set. It is marked quiet, unlike the other saves here.
        if (state)
            saveLater(state, QStringLiteral("guest_theme_vars"), QString::fromStdString(models::dumpJson(vars)), true);
    };
    m_design = new GuestDesignCard(m_app, m_state->data(), apply, vars, m_page);
    // The index was noted when one card, the profile, had been added, so the design card becomes
    // the second block. The lower of the two numbers keeps the insert inside the list.
    m_blocks.insert(std::min<int>(m_designIndex, int(m_blocks.size())), m_design);
}

// Makes the page match the state, and may run at any time and any number of times. The order
// counts: cards first, then the design card, then the rows, then placing, and last the one card
// whose visibility placing would undo.
void HotelSettingsScreen::redraw()
{
    if (!m_page)
        return;
    // The text fields take their value once, when they are made: the cards
    // are made with the first answer.
    if (m_blocks.isEmpty() && !m_state->loading() && !m_state->error())
        buildCards();
    // Before setChildren() below, so that a design card just made or removed is already reflected
    // in m_blocks.
    syncDesignCard();
    m_page->showLoad(m_state->loading(), m_state->error());
    // Each row is refreshed whether it is visible or not, so one that appears now already shows
    // its current value.
    for (const Row& r : m_rows) {
        if (r.refresh)
            r.refresh();
        // Conditions read the state, so choosing a value can show or hide the rows that depend on
        // it in the same pass.
        r.widget->setVisible(!r.shown || r.shown());
    }
    m_page->setChildren(m_blocks);
    // After the blocks are placed (placing shows them).
    if (TitledCard* ai = m_cards.value(QStringLiteral("ai_assistant")))
        ai->setVisible(models::asBool(models::member(m_state->data(), "ai_in_plan")));
}

// Sends one picture for the setting with this name. The screen may be gone once the picker closes,
// so the guarded pointer is tested on both the failing and the normal way out.
QCoro::Task<> HotelSettingsScreen::upload(QString name)
{
    QPointer<HotelSettingsScreen> self(this);
    // Declared outside the try block, which covers the picking only; a failed upload is left to
    // the state.
    std::optional<QList<UploadFile>> picked;
    try {
        QCoro::Task<std::optional<QList<UploadFile>>> pick = forms::pickImages(this, false);
        picked = co_await std::move(pick);
    } catch (const std::exception& e) {
        if (self)
            common::showSnack(this, common::errorText(this, e), true);
        co_return;
    }
    if (!self || !picked || picked->isEmpty())
        co_return;
    // The picker is asked for a single picture, and only the first of the list is sent.
    QCoro::Task<> sending = m_state->upload(name, picked->front());
    co_await std::move(sending);
}

// Asks twice, as deleted files cannot be brought back. A refusal at either question ends it before
// anything is sent.
QCoro::Task<> HotelSettingsScreen::clearStorage()
{
    QPointer<HotelSettingsScreen> self(this);
    // Kept in the coroutine, so the second question can use it after the wait for the first.
    const L10n texts = L10n::of(this);
    QCoro::Task<bool> first = common::confirm(this, texts.t(QStringLiteral("storage_clear")),
                                              texts.t(QStringLiteral("storage_clear_q")),
                                              texts.t(QStringLiteral("storage_clear_body")), true);
    // The answer is waited for first and the screen tested after it; the other way round the test
    // would say nothing about the time the dialog was open.
    if (!co_await std::move(first) || !self)
        co_return;
    QCoro::Task<bool> second = common::confirm(this, texts.t(QStringLiteral("delete_files")),
                                               texts.t(QStringLiteral("are_you_sure")),
                                               texts.t(QStringLiteral("cannot_undo")), true);
    if (!co_await std::move(second) || !self)
        co_return;
    QCoro::Task<> clearing = m_state->clearStorage();
    co_await std::move(clearing);
}

// Shows the three password fields and returns what was typed, unchecked; changePassword() judges
// it. None means that there was no window to open over or that the dialog gave no complete answer.
QCoro::Task<std::optional<HotelSettingsScreen::PasswordInput>> HotelSettingsScreen::askPassword(QWidget* context)
{
    if (!context)
        co_return std::nullopt;
    const L10n texts = L10n::of(context);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("passwordDialog"));
    QVBoxLayout* col = ui::dialogColumn(content, 12);
    col->addWidget(ui::dialogTitle(texts.t(QStringLiteral("change_password")), content));
    // Captures by reference, which is fine because it is called only before the coroutine's first
    // wait.
    auto field = [&](const char* name, const QString& label, std::optional<QString> hint) {
        auto* frame = new FormField(label, std::move(hint), 2, content);
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setEchoMode(QLineEdit::Password);
        // The mask of every password field here: a bullet.
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
        edit->setAccessibleName(label);
        frame->setControl(edit);
        col->addWidget(frame);
        return edit;
    };
    QLineEdit* current = field("currentPassword", texts.t(QStringLiteral("current_password")), std::nullopt);
    QLineEdit* fresh = field("newPassword", texts.t(QStringLiteral("new_password")), texts.t(QStringLiteral("password_rule")));
    QLineEdit* repeat = field("repeatPassword", texts.t(QStringLiteral("repeat_password")), std::nullopt);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* cancel = new QPushButton(texts.t(QStringLiteral("cancel")), content);
    cancel->setObjectName(QStringLiteral("passwordCancel"));
    theme::setKind(cancel, "text");
    auto* save = new QPushButton(texts.t(QStringLiteral("save")), content);
    save->setObjectName(QStringLiteral("passwordSave"));
    save->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(save);
    col->addSpacing(8);
    col->addLayout(actions);
    content->setAccessibleName(texts.t(QStringLiteral("change_password")));

    ui::ModalFrame* frame = ui::ModalFrame::open(context, content, ui::ModalFrame::Kind::Dialog, 380);
    ui::finishOnClick(cancel, frame);
    // The click handler belongs to the dialog, so it watches the fields through guarded pointers.
    // The texts are read at the click, while the fields still exist; if one is gone, the answer is
    // an invalid value.
    QPointer<QLineEdit> c(current), f(fresh), r(repeat);
    ui::finishOnClick(save, frame, [c, f, r] {
        if (!c || !f || !r)
            return QVariant();
        return QVariant(QStringList{c->text(), f->text(), r->text()});
    });
    current->setFocus(Qt::OtherFocusReason);
    const ui::Completion<QVariant> result = frame->result();
    const QVariant answer = co_await result;
    // An invalid answer turns into an empty list. Only a valid one with three texts is accepted,
    // which keeps the indexing below within bounds.
    const QStringList typed = answer.toStringList();
    if (!answer.isValid() || typed.size() != 3)
        co_return std::nullopt;
    // The order follows the list made in the click handler: current, new, repeated.
    co_return PasswordInput{typed[0], typed[1], typed[2]};
}

// The typed passwords are checked on this side first, so an entry with a known problem is not
// sent.
QCoro::Task<> HotelSettingsScreen::changePassword()
{
    QPointer<HotelSettingsScreen> self(this);
    QCoro::Task<std::optional<PasswordInput>> ask = askPassword(this);
    const std::optional<PasswordInput> input = co_await std::move(ask);
    if (!self || !input)
        co_return;
    // These names refer into input, which stays in the coroutine until it ends, so they remain
    // valid across the wait below.
    const auto& [current, fresh, repeat] = *input;
    if (const std::optional<QString> problem = HotelSettingsState::passwordProblem(current, fresh, repeat)) {
        // The problem is a text key, translated here. The dialog has closed by now, so the user
        // has to open it and type again.
        common::showSnack(this, L10n::of(this).t(*problem), true);
        co_return;
    }
    QCoro::Task<> changing = m_state->changePassword(current, fresh);
    co_await std::move(changing);
}

// One question is enough here, as ending sessions deletes no files. The row's own hint is repeated
// in the dialog to say what will happen.
QCoro::Task<> HotelSettingsScreen::endWebSessions()
{
    QPointer<HotelSettingsScreen> self(this);
    const L10n texts = L10n::of(this);
    QCoro::Task<bool> ask = common::confirm(this, texts.t(QStringLiteral("end_session")),
                                            texts.t(QStringLiteral("end_web_sessions")),
                                            texts.t(QStringLiteral("end_web_sessions_hint")), true);
    if (!co_await std::move(ask) || !self)
        co_return;
    QCoro::Task<> ending = m_state->endWebSessions();
    co_await std::move(ending);
}
