/*
 * Builds the sample screens that the gallery tests render, by assembling kit widgets and filling
 * them with fixed texts and data. Wording that differs by language goes through tr(), which looks
 * at Variant::rtl alone. The dark flag is not read here: some builders take colours from the theme
 * while they run, so the theme's brightness has to be set before they are called. Widgets start
 * without a parent and gain one when a layout or container takes them, while a widget returned
 * from a public builder is the caller's to place or delete. The request table feeds requestCard
 * through the factory in requestRows, and dialogBackdrop stacks those rows under header().
 */
#include "gallery_samples.h"

#include "l10n/l10n.h"
#include "ui/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/copy_button.h"
#include "ui/widgets/country_flag.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/images_field.h"
#include "ui/widgets/room_chips_field.h"
#include "ui/widgets/time_field.h"
#include "ui/widgets/text_setting.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/pill.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/spinner.h"

#include <QBuffer>
#include <QCheckBox>
#include <QPainter>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/icons.h"

namespace gallery {
namespace {

// Plain text format is set because a QLabel otherwise guesses whether its text is markup. The
// colour goes in as a role name, not as a fixed colour. With wrap left false the label keeps to
// one line, so long sentences have to pass true.
QLabel* text(const QString& s, double size, int weight, const char* role, bool wrap = false)
{
    auto* l = new QLabel(s);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::font(size, weight));
    l->setWordWrap(wrap);
    theme::setColorRole(l, role);
    return l;
}

// The tip carries the only words this button is given, so it must say what the icon stands for.
// The icon name is read as Latin-1 and has to stay plain ASCII.
QToolButton* iconButton(const char* icon, const QString& tip) { return new IconButton(QString::fromLatin1(icon), tip); }

// A null kind leaves the button without any kind set, which is how the "Save changes" sample gets
// its look. Other samples pass names such as "tonal" or "danger".
QPushButton* button(const QString& label, const char* kind = nullptr)
{
    auto* b = new QPushButton(label);
    if (kind)
        theme::setKind(b, kind);
    return b;
}

// Packs the widgets at their natural width from the leading edge, centred vertically. The layout
// is installed on the new widget, so each one added becomes its child and is deleted with it.
QWidget* rowOf(std::initializer_list<QWidget*> widgets, int spacing = 10)
{
    auto* w = new QWidget();
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* x : widgets)
        row->addWidget(x, 0, Qt::AlignVCenter);
    // The stretch soaks up the spare width; without it the widgets would be spread or widened
    // across the row. In a right-to-left window the layout is mirrored and the gap ends up on the
    // left.
    row->addStretch(1);
    return w;
}

// One guest request as plain data. The pointers refer to string literals, so copies are cheap and
// stay valid. Titles and texts come in English and Arabic pairs for tr(), while room, icon and age
// are read as Latin-1 in both languages and must be ASCII.
struct RequestSample {
    const char* room;
    const char* titleEn;
    const char* titleAr;
    const char* textEn;
    const char* textAr;
    const char* icon;
    // Alpha sits in the top byte, as in 0xFFF59E0B, which is opaque. It has to be given, because
    // requestCard reads the value with fromRgba and a missing alpha would make the icon
    // transparent.
    QRgb accent;
    // Keep to these three values: requestCard picks the pill by testing for 1 and 2, but leaves
    // out the buttons by testing for 4.
    int status; // 1 new, 2 in progress, 4 done
    const char* age;
};

// Each status occurs twice, and "A-12" stands for rooms whose number is not purely digits.
// requestRows takes its count from the array, so a new entry appears without any other change.
const RequestSample kRequests[] = {
    {"204", "Room service", "خدمة الغرف", "Two cappuccinos and a croissant, please.", "اثنان كابتشينو وكرواسون من فضلك.",
     "room_service", 0xFFF59E0B, 1, "2 min"},
    {"311", "Cleaning", "التنظيف", "Please clean the room after 14:00.", "يرجى تنظيف الغرفة بعد الساعة 14:00.",
     "cleaning_services", 0xFF10B981, 2, "18 min"},
    {"105", "Taxi", "سيارة أجرة", "A taxi to the airport at 6:30 tomorrow.", "سيارة أجرة إلى المطار الساعة 6:30 غدًا.",
     "local_taxi", 0xFF0EA5E9, 1, "25 min"},
    {"A-12", "Repair", "إصلاح", "The air conditioner makes a loud noise.", "مكيف الهواء يصدر صوتًا عاليًا.", "build",
     0xFFEF4444, 4, "1 h"},
    {"402", "Alarm clock", "منبه", "Wake-up call at 7:00.", "مكالمة إيقاظ الساعة 7:00.", "alarm", 0xFF8B5CF6, 2, "2 h"},
    {"118", "Do not disturb", "عدم الإزعاج", "Until 12:00.", "حتى الساعة 12:00.", "do_not_disturb", 0xFFB54708, 4,
     "3 h"},
};

// Stacks a heading row (badge, titles, status pill), the wrapped request text and the action
// buttons in one column. The status decides both the pill and the buttons: room 204 with status 1
// shows "New" and a tonal "Take", room 311 with status 2 shows "In progress" and a positive "Mark
// done", and room A-12 with status 4 shows "Done" and no buttons.
QWidget* requestCard(const Variant& v, const RequestSample& r)
{
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    auto* badge = new QWidget();
    badge->setFixedSize(40, 40);
    {
        auto* bl = new QVBoxLayout(badge);
        bl->setContentsMargins(0, 0, 0, 0);
        auto* iv = new IconView(QString::fromLatin1(r.icon), 22);
        iv->setColor(QColor::fromRgba(r.accent));
        bl->addWidget(iv, 0, Qt::AlignCenter);
        // The same accent serves twice: at full strength for the icon and at 12% opacity behind
        // it, so the badge needs no second colour in the table.
        QColor tint = QColor::fromRgba(r.accent);
        tint.setAlphaF(0.12);
        // The style sheet paints the rounded background. A palette fill would colour the whole 40
        // by 40 square, corners included.
        badge->setAutoFillBackground(false);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(theme::css(tint)));
    }
    top->addWidget(badge);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    titles->addWidget(text(tr(v, r.titleEn, r.titleAr), 15, 600, "textStrong"));
    // Gives, for example, "Room 204 · 2 min". The separator is outside ASCII, so it is a
    // QStringLiteral and not a Latin-1 conversion. Only the word for the room changes with the
    // language; the age is shown as stored.
    titles->addWidget(text(tr(v, "Room ", "الغرفة ") + QString::fromLatin1(r.room) + QStringLiteral(" · ") +
                               QString::fromLatin1(r.age),
                           12.5, 500, "textMuted"));
    // Stretch 1 gives the titles all the spare width, which pushes the pill to the far edge.
    top->addLayout(titles, 1);
    Pill* status = nullptr;
    if (r.status == 1)
        status = new Pill(tr(v, "New", "جديد"));
    else if (r.status == 2)
        status = Pill::withRole(tr(v, "In progress", "قيد التنفيذ"), "warning", QStringLiteral("schedule"));
    else
        status = Pill::withRole(tr(v, "Done", "تم"), "positive", QStringLiteral("check"));
    top->addWidget(status, 0, Qt::AlignTop);
    // The heading row was created without a parent. Adding it here makes the badge, labels and
    // pill children of content, so they are laid out and deleted with the card.
    col->addLayout(top);
    col->addWidget(text(tr(v, r.textEn, r.textAr), 14, 400, "textBody", true));
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    // A done request keeps an actions row that holds only the stretch below, so it takes up no
    // button height.
    if (r.status != 4) {
        auto* take = button(r.status == 1 ? tr(v, "Take", "استلام") : tr(v, "Mark done", "تم"), r.status == 1 ? "tonal" : "positive");
        take->setMinimumHeight(36);
        actions->addWidget(take);
        auto* more = iconButton("more_horiz", tr(v, "More actions", "إجراءات أخرى"));
        actions->addWidget(more);
    }
    actions->addStretch(1);
    col->addLayout(actions);
    // If the card is given more height than it needs, the surplus collects here at the bottom and
    // the parts above stay together.
    col->addStretch(1);
    // Both flags are true because this card stands alone; addCards passes i == 0 and i == 2 in the
    // same places to join several slices into one card.
    return new CardSlice(true, true, content);
}

} // namespace

// The build has to define TAVIO_SOURCE_ASSETS_ROOT as a string literal, since QStringLiteral works
// on literals at compile time. The sample texts themselves do not depend on this catalogue; they
// are written beside the widgets and chosen by tr().
void loadTexts()
{
    L10n::loadCatalogFile(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT) + QStringLiteral("/assets/i18n/app.json"));
}

// The choice follows the layout direction, not the language of the loaded catalogue. Both strings
// are decoded as UTF-8, which the Arabic literals need.
QString tr(const Variant& v, const char* en, const char* ar) { return QString::fromUtf8(v.rtl ? ar : en); }

// Appends titled groups of controls to a column the caller owns, in the order they are to appear.
// It adds no stretch at the end, so the caller decides where spare height goes.
void addControls(QVBoxLayout* col, const Variant& v)
{
    col->addWidget(new SectionTitle(tr(v, "Buttons", "الأزرار")));
    auto* disabled = button(tr(v, "Disabled", "معطل"));
    disabled->setEnabled(false);
    col->addWidget(rowOf({button(tr(v, "Save changes", "حفظ التغييرات")), button(tr(v, "Retry", "إعادة المحاولة"), "tonal"),
                          button(tr(v, "Cancel", "إلغاء"), "outlined"), button(tr(v, "Learn more", "معرفة المزيد"), "text"),
                          button(tr(v, "Delete", "حذف"), "danger"), disabled}));

    col->addWidget(new SectionTitle(tr(v, "Pills and badges", "الشارات")));
    // The counts have one, two and three digits, so the badge is seen at different text lengths.
    col->addWidget(rowOf({new Pill(tr(v, "New", "جديد")), Pill::withRole(tr(v, "In progress", "قيد التنفيذ"), "warning", "schedule"),
                          Pill::withRole(tr(v, "Done", "تم"), "positive", "check"), Pill::withRole(tr(v, "Cancelled", "ملغى"), "danger"),
                          Pill::withRole(QStringLiteral("VIP"), "flame", "star"), new CountBadge(1), new CountBadge(12),
                          new CountBadge(150)}, 8));

    col->addWidget(new SectionTitle(tr(v, "Avatars and flags", "الصور الرمزية والأعلام")));
    // The names cover the forms an avatar has to cope with: two words, an e-mail address,
    // Cyrillic, Arabic and no name at all. The rooms likewise mix digits, a dashed number and a
    // word. "zz" is not an assigned country code, so the last flag shows what happens to an
    // unknown one.
    col->addWidget(rowOf({new Avatar(QStringLiteral("Anna Maria"), std::nullopt, 1, 44),
                          new Avatar(QStringLiteral("jonas.berg@hotel.com"), std::nullopt, 2, 44),
                          new Avatar(QString::fromUtf8("Али Рахимов"), std::nullopt, 5, 44),
                          new Avatar(QString::fromUtf8("ليلى"), std::nullopt, 8, 44), new Avatar(std::nullopt, std::nullopt, 3, 44),
                          new RoomAvatar(QStringLiteral("101"), false, 1, 44), new RoomAvatar(QStringLiteral("A-12"), false, 4, 44),
                          new RoomAvatar(QStringLiteral("Suite"), false, 6, 44), new RoomAvatar(QStringLiteral("7"), true, 7, 44),
                          new CountryFlag(QStringLiteral("gb"), 20), new CountryFlag(QStringLiteral("ru"), 20),
                          new CountryFlag(QStringLiteral("sa"), 20), new CountryFlag(QStringLiteral("jp"), 20),
                          new CountryFlag(QStringLiteral("de"), 20), new CountryFlag(QStringLiteral("zz"), 20)}, 10));

    col->addWidget(new SectionTitle(tr(v, "Inputs", "الحقول")));
    auto* name = new QLineEdit();
    name->setPlaceholderText(tr(v, "Hotel name", "اسم الفندق"));
    // The accessible name repeats the placeholder, because a placeholder is only a hint and the
    // accessibility test asks every line edit for a name. The filled field has no placeholder to
    // copy, so its name is written out.
    name->setAccessibleName(name->placeholderText());
    auto* filled = new QLineEdit(tr(v, "Grand Palace Hotel", "فندق القصر الكبير"));
    filled->setAccessibleName(tr(v, "Hotel name", "اسم الفندق"));
    auto* wrong = new QLineEdit(QStringLiteral("12,5.0"));
    // This is a dynamic property on a plain QLineEdit, which checks nothing by itself. The error
    // mark has to be set by hand, here beside a text that does not read as a price.
    wrong->setProperty("tvError", true);
    wrong->setAccessibleName(tr(v, "Price", "السعر"));
    auto* combo = new QComboBox();
    combo->addItems({tr(v, "English", "الإنجليزية"), tr(v, "Russian", "الروسية"), tr(v, "Arabic", "العربية")});
    combo->setAccessibleName(tr(v, "Language", "اللغة"));
    auto* inputs = new QWidget();
    auto* il = new QHBoxLayout(inputs);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(10);
    // Equal stretch makes the four fields share the width evenly. rowOf would keep them at their
    // natural widths and leave a gap at the end.
    il->addWidget(name, 1);
    il->addWidget(filled, 1);
    il->addWidget(wrong, 1);
    il->addWidget(combo, 1);
    col->addWidget(inputs);
    auto* check = new QCheckBox(tr(v, "Sound", "الصوت"));
    check->setChecked(true);
    auto* check2 = new QCheckBox(tr(v, "Start with the system", "البدء مع النظام"));
    // Radio buttons exclude each other only among siblings. These two become siblings when rowOf
    // puts them into the same widget, so they have to stay in one row call.
    auto* radio = new QRadioButton(tr(v, "Light", "فاتح"));
    radio->setChecked(true);
    auto* radio2 = new QRadioButton(tr(v, "Dark", "داكن"));
    col->addSpacing(10);
    col->addWidget(rowOf({check, check2, radio, radio2, new Spinner(24, 2.5)}, 18));

    col->addWidget(new SectionTitle(tr(v, "Filters, tabs and copy", "المرشحات وعلامات التبويب والنسخ")));
    auto* tabs = new QWidget();
    auto* tl = new QHBoxLayout(tabs);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(6);
    // The last value is an optional count: three chips have one, and "All" passes nullopt for
    // none. Only the first chip has its flag set, as in the tabs of header().
    tl->addWidget(new TabChip({tr(v, "Open", "مفتوحة"), true, {}, 12}));
    tl->addWidget(new TabChip({tr(v, "In progress", "قيد التنفيذ"), false, {}, 3}));
    tl->addWidget(new TabChip({tr(v, "Done", "تم"), false, {}, 150}));
    tl->addWidget(new TabChip({tr(v, "All", "الكل"), false, {}, std::nullopt}));
    tl->addSpacing(12);
    // The same filter appears twice with only the flag changed, so both states can be compared
    // side by side.
    tl->addWidget(new FilterBox(false, QStringLiteral("filter_list"), tr(v, "Housekeeping", "التدبير المنزلي")));
    tl->addWidget(new FilterBox(true, QStringLiteral("filter_list"), tr(v, "Housekeeping", "التدبير المنزلي")));
    tl->addSpacing(12);
    tl->addWidget(new CopyButton(QStringLiteral("TV-48213")));
    tl->addWidget(new CopyButton(QStringLiteral("TV-48213"), tr(v, "Copy code", "نسخ الرمز")));
    tl->addStretch(1);
    col->addWidget(tabs);
    col->addSpacing(14);
    col->addWidget(new LockedNote(tr(v, "New requests are hidden until the plan is renewed.", "الطلبات الجديدة مخفية حتى يتم تجديد الخطة.")));
}

// Appends a titled card with rows, then a list of rooms drawn as one card cut into slices. As in
// addControls, the column belongs to the caller and gets no closing stretch.
void addCards(QVBoxLayout* col, const Variant& v)
{
    auto* trailing = button(tr(v, "Edit", "تعديل"), "text");
    col->addWidget(new SectionTitle(tr(v, "Hotel", "الفندق"), trailing));
    auto* card = new TitledCard(tr(v, "Guest page", "صفحة الضيف"),
                                tr(v, "What guests see when they scan the QR card", "ما يراه الضيوف عند مسح بطاقة QR"),
                                QStringLiteral("public"));
    auto* r1 = new QLineEdit(QStringLiteral("https://tavio.example/h/grand-palace"));
    r1->setAccessibleName(tr(v, "Address", "العنوان"));
    card->addRow(r1);
    auto* check = new QCheckBox(tr(v, "Show the menu to guests", "عرض القائمة للضيوف"));
    check->setChecked(true);
    card->addRow(check);
    col->addWidget(card);
    col->addWidget(new SectionTitle(tr(v, "Rooms", "الغرف")));
    auto* slices = new QVBoxLayout();
    // The slices have to touch to read as a single card, so the layout's default spacing is
    // removed.
    slices->setSpacing(0);
    col->addLayout(slices);
    // Each row holds the room number, the English description and the Arabic one, in that order.
    // The number is decoded as Latin-1, the other two by tr().
    const char* rooms[][3] = {{"101", "Standard, 2 guests", "عادية، ضيفان"},
                              {"102", "Deluxe, sea view", "ديلوكس، إطلالة على البحر"},
                              {"A-12", "Suite with terrace", "جناح مع شرفة"}};
    // The flags mark the ends of the joined card: row 0 gets (true, false), row 1 (false, false)
    // and row 2 (false, true). The 3 here and the 2 in the CardSlice call belong together, so a
    // further room means changing both.
    for (int i = 0; i < 3; ++i) {
        auto* content = new QWidget();
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(14, 10, 10, 10);
        row->setSpacing(12);
        row->addWidget(new RoomAvatar(QString::fromLatin1(rooms[i][0]), false, i + 1, 36));
        auto* t = new QVBoxLayout();
        t->setSpacing(0);
        t->addWidget(text(tr(v, "Room ", "الغرفة ") + QString::fromLatin1(rooms[i][0]), 14.5, 600, "textStrong"));
        t->addWidget(text(tr(v, rooms[i][1], rooms[i][2]), 12.5, 400, "textMuted"));
        row->addLayout(t, 1);
        row->addWidget(iconButton("qr_code_2", tr(v, "QR code", "رمز QR")));
        row->addWidget(iconButton("edit", tr(v, "Edit", "تعديل")));
        slices->addWidget(new CardSlice(i == 0, i == 2, content));
    }
}

QWidget* header(const Variant& v)
{
    // The hotel name goes into a shared object instead of the header's constructor. It stays set
    // after this call, and a later call with another variant replaces it.
    HotelName::I().setName(tr(v, "Grand Palace Hotel", "فندق القصر الكبير"));
    auto* h = new ScreenHeader(tr(v, "Requests", "الطلبات"));
    h->setActions({new FilterBox(true, QStringLiteral("filter_list"), tr(v, "Housekeeping", "التدبير المنزلي")),
                   iconButton("search", tr(v, "Search", "بحث")), iconButton("refresh", tr(v, "Refresh", "تحديث"))});
    // "Done" has a count of 0 while "All" has no count. These are different inputs, and the pair
    // shows how the header treats each.
    h->setTabs({{tr(v, "Open", "مفتوحة"), true, {}, 12},
                {tr(v, "In progress", "قيد التنفيذ"), false, {}, 3},
                {tr(v, "Done", "تم"), false, {}, 0},
                {tr(v, "All", "الكل"), false, {}, std::nullopt}});
    return h;
}

// The rows receive a count and a function that builds the card for an index, so requestCard runs
// when CardRows asks for a card. The lambda copies the variant, because a reference could outlive
// the caller's object if a card is built later. The table is static and can be used without
// capture.
QWidget* requestRows(const Variant& v)
{
    auto* rows = new CardRows();
    rows->setItems(int(std::size(kRequests)), 2, [v](int i) { return requestCard(v, kRequests[i]); });
    return rows;
}

// Builds a page with a save action, two cards of settings and a floating button. Both icons are
// coloured with theme values read at this moment, so the brightness must already be right. The
// page is returned without a parent.
SectionPage* settingsPage(const Variant& v)
{
    auto* page = new SectionPage(tr(v, "Hotel settings", "إعدادات الفندق"), 560);
    auto* save = new QToolButton();
    save->setIcon(icons::icon(QStringLiteral("check"), ThemeX::cs().primary, 22));
    // The button shows an icon and no text, so the tooltip is what tells the user its purpose.
    save->setToolTip(tr(v, "Save", "حفظ"));
    page->setActions({save});
    page->addChild(new SectionTitle(tr(v, "General", "عام")));
    auto* card = new TitledCard(tr(v, "Hotel", "الفندق"), tr(v, "Name and contacts", "الاسم وجهات الاتصال"),
                                QStringLiteral("hotel"));
    auto* n = new QLineEdit(tr(v, "Grand Palace Hotel", "فندق القصر الكبير"));
    n->setAccessibleName(tr(v, "Hotel name", "اسم الفندق"));
    card->addRow(n);
    auto* p = new QLineEdit(QStringLiteral("+1 555 0100"));
    p->setAccessibleName(tr(v, "Phone", "الهاتف"));
    card->addRow(p);
    page->addChild(card);
    // No subtitle is passed here, unlike the card above, so the page shows both forms of the card
    // heading.
    auto* card2 = new TitledCard(tr(v, "Notifications", "الإشعارات"), std::nullopt, QStringLiteral("notifications"));
    auto* c1 = new QCheckBox(tr(v, "New requests", "طلبات جديدة"));
    c1->setChecked(true);
    card2->addRow(c1);
    card2->addRow(new QCheckBox(tr(v, "New reviews", "مراجعات جديدة")));
    page->addChild(card2);
    auto* fab = new QPushButton(tr(v, "Add room", "إضافة غرفة"));
    // The icon takes the onPrimary colour, the counterpart of the primary used for the save icon,
    // as it is drawn on the button and not on the page.
    fab->setIcon(icons::icon(QStringLiteral("add"), ThemeX::cs().onPrimary, 20));
    page->setFloatingButton(fab);
    return page;
}

// Fills a grid with two sections of dishes. The grid receives functions instead of finished
// widgets: one per section for its title and one shared function that turns a Dish into a card.
QWidget* menuGrid(const Variant& v)
{
    // Holds pointers to literals, so the copies handed to the grid remain valid after this
    // function returns. The price is text and is printed as written: "9.50" becomes "9.50 USD" and
    // "8" becomes "8 USD".
    struct Dish {
        const char* en;
        const char* ar;
        const char* price;
    };
    static const Dish breakfast[] = {{"Pancakes with berries", "فطائر مع التوت", "9.50"},
                                     {"Omelette", "عجة", "8"},
                                     {"Granola bowl", "وعاء جرانولا", "7.50"},
                                     {"Avocado toast", "توست الأفوكادو", "11"}};
    static const Dish drinks[] = {{"Cappuccino", "كابتشينو", "4"}, {"Fresh orange juice", "عصير برتقال طازج", "5.50"}};
    auto* grid = new CardGrid();
    grid->setPadding(QMargins(16, 12, 16, 24));
    // Returns a function that makes a new title on each call, so no widget exists until the grid
    // wants one. Everything is captured by value because the function outlives this call.
    auto headerOf = [v](const char* en, const char* ar) {
        return [v, en, ar]() -> QWidget* { return new SectionTitle(tr(v, en, ar)); };
    };
    std::vector<std::pair<std::function<QWidget*()>, std::vector<Dish>>> sections = {
        {headerOf("Breakfast", "الإفطار"), {std::begin(breakfast), std::end(breakfast)}},
        {headerOf("Drinks", "المشروبات"), {std::begin(drinks), std::end(drinks)}},
    };
    // Captures the variant by value for the same reason as the titles. The fill behind the picture
    // is read from the theme when a card is built, not when the grid is created.
    grid->setRecords<Dish>(std::move(sections), [v](const Dish& d) -> QWidget* {
        auto* content = new QWidget();
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        auto* pic = new QWidget();
        pic->setFixedSize(64, 64);
        pic->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(theme::css(ThemeX::cc().subtleFill)));
        auto* pl = new QVBoxLayout(pic);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->addWidget(new IconView(QStringLiteral("restaurant"), 26, QStringLiteral("textMuted")), 0, Qt::AlignCenter);
        row->addWidget(pic);
        auto* t = new QVBoxLayout();
        t->setSpacing(4);
        t->addWidget(text(tr(v, d.en, d.ar), 14.5, 600, "textStrong", true));
        t->addWidget(text(QString::fromLatin1(d.price) + QStringLiteral(" USD"), 13, 600, "primary"));
        t->addStretch(1);
        row->addLayout(t, 1);
        auto* on = new QCheckBox();
        on->setChecked(true);
        // The box has no label of its own, so this name is all that a screen reader can announce.
        on->setAccessibleName(tr(v, "Shown to guests", "ظاهر للضيوف"));
        row->addWidget(on, 0, Qt::AlignTop);
        return new CardSlice(true, true, content);
    });
    return grid;
}

// Puts the header and the request list into a window the caller owns. The window must not have a
// layout yet, since Qt refuses a second one. Direction, size and showing are left to the caller.
void dialogBackdrop(QWidget* window, const Variant& v)
{
    window->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(window);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(header(v));
    // Stretch 1 lets the list take all the height that the header leaves.
    col->addWidget(requestRows(v), 1);
}

// Builds an editing page whose callbacks have no effect and whose pictures to upload are drawn in
// memory. FormDialogs relies on it containing a RoomChipsField and at least one TimeField, because
// it looks them up by type and uses the result directly.
QWidget* formPage(const Variant& v)
{
    auto* page = new SectionPage(tr(v, "Button", "زر"), 560);
    auto* save = new QPushButton(tr(v, "Save", "حفظ"));
    page->setActions({save});
    QImage photo(160, 120, QImage::Format_ARGB32);
    photo.fill(QColor(0xFF, 0xB0, 0x6A));
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is encoded below.
        QPainter p(&photo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xFF, 0xE0, 0x8A));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(90, 18, 40, 40));
        p.setBrush(QColor(0x2F, 0x5B, 0xEA));
        p.drawRect(QRectF(0, 80, 160, 40));
    }
    QByteArray bytes;
    {
        // The buffer writes into the byte array declared outside the block, so the PNG data
        // remains after the buffer has closed and gone.
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        photo.save(&buf, "PNG");
    }
    // Reports success at once without saving anything. The lambda captures nothing, which matters
    // for a coroutine: captures live in the lambda object and could be gone by the time it
    // resumes, while the parameter is kept in the coroutine itself.
    auto saveFn = [](QString) -> QCoro::Task<bool> { co_return true; };
    auto* name = new TextSetting(tr(v, "Label", "التسمية"), tr(v, "Late checkout", "مغادرة متأخرة"), saveFn,
                                 {tr(v, "Shown on the guest page.", "يظهر على صفحة الضيف."), {}, 1, 40, std::nullopt});
    auto* about = new TextSetting(tr(v, "Description", "الوصف"),
                                  tr(v, "Keep your room until 16:00 for a small fee.", "احتفظ بغرفتك حتى الساعة 16:00 مقابل رسوم بسيطة."),
                                  saveFn, {std::nullopt, {}, 3, std::nullopt, std::nullopt});
    // The keys such as "request" stay the same in both languages and only the labels are
    // translated. The value passed before the list has to equal one of the keys.
    auto* kind = new ChoiceField(tr(v, "Kind", "النوع"), tr(v, "What happens when a guest taps it.", "ما يحدث عندما ينقر الضيف عليه."),
                                 QStringLiteral("request"),
                                 {{"request", tr(v, "Send a request", "إرسال طلب")}, {"link", tr(v, "Open a link", "فتح رابط")},
                                  {"chat", tr(v, "Start a chat", "بدء محادثة")}},
                                 [](QString) {});
    auto* from = new TimeField(tr(v, "Available from", "متاح من"), QStringLiteral("07:30"), [](QString) {});
    auto* until = new TimeField(tr(v, "Available until", "متاح حتى"), QString(), [](QString) {});
    auto* times = new QWidget();
    auto* tl = new QHBoxLayout(times);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(12);
    // Adding from first also makes it the first TimeField among the children, and that is the one
    // FormDialogs opens.
    tl->addWidget(from, 1);
    tl->addWidget(until, 1);
    // The second list is the selection and is drawn from the first: 101, 102 and A-12 out of five
    // rooms.
    auto* rooms = new RoomChipsField(tr(v, "Rooms", "الغرف"), tr(v, "Leave empty for every room.", "اتركه فارغًا لكل الغرف."),
                                     {"101", "102", "103", "201", "A-12"}, {"101", "102", "A-12"}, [](QStringList) {});
    // Mixes one picture given by path with two given as bytes. Both uploads hold the same real PNG
    // data, so they can be decoded like a chosen file.
    auto* photos = new ImagesField({QStringLiteral("/storage/one.jpg")}, {UploadFile{"new.png", bytes}, UploadFile{"new2.png", bytes}},
                                   [](QList<UploadFile>) {});
    auto* form = new FormColumn({name, about, kind, times, rooms, photos}, 18);
    auto* card = new TitledCard(tr(v, "Guest-page button", "زر صفحة الضيف"), std::nullopt, QStringLiteral("smart_button"));
    card->addRow(form);
    page->addChild(card);
    return page;
}

// The first field of each entry is an identifier that does not change with the language, so a
// choice can be recognised whatever the label says. "cancel" is the only entry that sets the
// fourth field to true, which lets the sheet show it beside ordinary ones.
QList<ui::SheetAction> sheetActions(const Variant& v)
{
    return {{QStringLiteral("progress"), tr(v, "Take in progress", "بدء التنفيذ"), QStringLiteral("schedule")},
            {QStringLiteral("done"), tr(v, "Mark as done", "وضع علامة تم"), QStringLiteral("check_circle"), false, false},
            {QStringLiteral("chat"), tr(v, "Open the chat", "فتح المحادثة"), QStringLiteral("chat")},
            {QStringLiteral("cancel"), tr(v, "Cancel the request", "إلغاء الطلب"), QStringLiteral("cancel"), true}};
}

} // namespace gallery
