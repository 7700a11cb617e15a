/*
 * Shows the guest page's design as a card and edits it, while the values themselves live in a
 * GuestDesignState. The controls are built once and their handlers write straight to that state;
 * whenever it reports a change, redraw() reads the values back into the controls and has
 * rebuildTiles() replace the group chips and theme tiles if what they show has changed. Choosing a
 * theme or a colour waits for a dialog in a coroutine that may outlast the card, so a guarded
 * pointer is tested after the wait. The state is deleted before the widgets, because its pending
 * save leaves at that moment.
 */
#include "ui/screens/hotel/guest_design_card.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "models/coerce.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/screens/hotel/color_setting.h"
#include "ui/screens/pages/in_app_web_page.h"
#include "ui/screens/setting_rows.h"
#include "ui/theme.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/switch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

using models::Json;
using hotel_settings_screen::cssColor;

namespace {

// Empty stands for a missing text as well as an empty one; a caller that must tell them apart, as
// pickVar() does, tests the value for null first.
QString textOf(const Json& v) { return models::asStr(v).value_or(QString()); }

// A variable's colour: a box of it over its label.
class VarSwatch final : public QAbstractButton {
public:
    VarSwatch(QString key, QWidget* parent) : QAbstractButton(parent), key(std::move(key))
    {
        // The parameter of the same name has already been moved from, so the text must come from
        // the member.
        setObjectName(QStringLiteral("designSwatch_") + this->key);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumWidth(60);
    }
    // 34 for the box with its outline, 6 of gap, then one line of the label. paintEvent() starts
    // the label at 40, the sum of the first two, so these numbers change together.
    QSize sizeHint() const override { return {80, 34 + 6 + QFontMetrics(theme::font(12)).height()}; }
    // Run by redraw() with the colour in force. The label becomes the button's text, which a click
    // later hands to pickVar() as the dialog's title.
    void bind(const QString& label, const QString& color)
    {
        setText(label);
        m_color = color;
        setAccessibleName(label);
        setAccessibleDescription(color);
        update();
    }
    const QString& color() const { return m_color; }
    QString key;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so that the outline, one pixel wide, falls on whole pixels: from top to
        // bottom it covers 0.5 + 33 + 0.5 = 34.
        const QRectF box(0.5, 0.5, width() - 1.0, 33);
        p.setPen(QPen(ThemeX::cc().hairline, 1));
        // The text is parsed at each paint; one that cannot be read gives a grey box, not an
        // error.
        p.setBrush(cssColor(m_color));
        p.drawRoundedRect(box, 8, 8);
        if (hasFocus())
            ui::paintFocusRing(p, box, 8, ui::FocusRing::Soft);
        p.setFont(theme::font(12));
        p.setPen(ThemeX::cc().textMuted);
        const QRect label(0, 40, width(), height() - 40);
        p.drawText(label, Qt::AlignTop | Qt::AlignHCenter,
                   QFontMetrics(p.font()).elidedText(text(), Qt::ElideRight, width()));
    }

private:
    QString m_color;
};

// A line one pixel high. Its colour is written into the style sheet as text when the line is made.
QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("designDivider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(false);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeX::cc().hairline.name()));
    return line;
}

} // namespace

// Keeps its own copy of the theme, so painting does not depend on the list it was made from. The
// selection is given once: rebuildTiles() makes new tiles when another theme is applied.
ThemeTile::ThemeTile(Json theme, bool selected, QWidget* parent)
    : ui::AskingButton(Face::Selects, parent), m_theme(std::move(theme))
{
    setObjectName(QStringLiteral("themeTile"));
    setFixedSize(112, 170);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const QString name = textOf(models::member(m_theme, "name"));
    setText(name);
    // A theme without a name is announced by its id, while the painted name stays empty.
    setAccessibleName(name.isEmpty() ? textOf(models::member(m_theme, "id")) : name);
    // This must precede setChecked(), which has no effect on a button that is not checkable.
    setCheckable(true);
    setChecked(selected);
}

// Works inwards: the tile's outline, the page picture in the theme's own colours, then the name's
// line. At the fixed 112 by 170 the inner area is 100 by 158, the picture 100 by 132 and its body
// 84 by 116.
void ThemeTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChatColors& cc = ThemeX::cc();
    // Each colour the theme leaves out has a fallback of its own, so a sparse theme still gives a
    // full picture.
    const QColor bg = cssColor(GuestDesignState::themeText(m_theme, "bg", QStringLiteral("#000000")));
    const QColor surface = cssColor(GuestDesignState::themeText(m_theme, "surface", QStringLiteral("#111111")));
    const QColor accent = cssColor(GuestDesignState::themeText(m_theme, "accent", QStringLiteral("#1E7755")));
    QColor ink = cssColor(GuestDesignState::themeText(m_theme, "text", QStringLiteral("#FFFFFF")));
    // The picture is a reduced page, so its corners take half the theme's radius: 16 becomes 8.
    const qreal small = GuestDesignState::tileRadius(m_theme) / 2.0;

    const bool selected = isChecked();
    const qreal edge = selected ? 2.5 : 1.0;
    // The pen is centred on its path, so the path moves in by half the width; at 2.5 it moves 1.25
    // and the thicker outline is not cut off at the widget's edge.
    const QRectF outline = QRectF(rect()).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2);
    p.setPen(QPen(selected ? ThemeX::cs().primary : cc.hairline, edge));
    p.setBrush(cc.cardBg);
    p.drawRoundedRect(outline, 12, 12);
    if (hasFocus())
        ui::paintFocusRing(p, outline, 12, ui::FocusRing::Soft);

    // The name's line below the picture.
    const qreal nameHeight = 26;
    const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -6);
    const QRectF picture(inner.left(), inner.top(), inner.width(), inner.height() - nameHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(picture, 8, 8);
    const QRectF body = picture.adjusted(8, 8, -8, -8);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Multiplied, not set, so that a text colour that is already translucent keeps its share: 0.5
    // becomes 0.4.
    ink.setAlphaF(ink.alphaF() * 0.8);
    p.setBrush(ink);
    const qreal barWidth = std::max<qreal>(0, body.width() - 30);
    p.drawRoundedRect(QRectF(rtl ? body.right() - barWidth : body.left(), body.top(), barWidth, 8), 4, 4);
    // Two cards with 5 between them: in a body 84 wide each gets (84 - 5) / 2 = 39.5.
    const qreal boxWidth = (body.width() - 5) / 2;
    p.setBrush(surface);
    p.drawRoundedRect(QRectF(body.left(), body.top() + 16, boxWidth, 30), small, small);
    p.drawRoundedRect(QRectF(body.left() + boxWidth + 5, body.top() + 16, boxWidth, 30), small, small);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(body.left(), body.bottom() - 18, body.width(), 18), small, small);

    QRectF nameRect(inner.left() + 2, picture.bottom() + 4, inner.width() - 4, nameHeight - 4);
    if (selected) {
        // The tick takes 16 at the trailing end of the line. The name then gives up 20, the tick
        // and a gap of 4, so that a long name is elided before it reaches the tick.
        const QRectF tick(rtl ? nameRect.left() : nameRect.right() - 16, nameRect.center().y() - 8, 16, 16);
        icons::paint(p, QStringLiteral("check_circle"), ThemeX::cs().primary, tick);
        if (rtl)
            nameRect.setLeft(nameRect.left() + 20);
        else
            nameRect.setRight(nameRect.right() - 20);
    }
    p.setFont(theme::font(12.5, 500));
    p.setPen(cc.textStrong);
    p.drawText(nameRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               QFontMetrics(p.font()).elidedText(text(), Qt::ElideRight, int(nameRect.width())));
}

// The state has to exist before buildUi(), which reads the photos value from it. The closing
// redraw() fills the controls, since no change has been reported yet.
GuestDesignCard::GuestDesignCard(AppState& app, const Json& data, GuestDesignState::ApplyFn applyTheme,
                                 GuestDesignState::VarsFn saveVars, QWidget* parent)
    : QWidget(parent), m_app(app), m_state(new GuestDesignState(data, std::move(applyTheme), std::move(saveVars), this))
{
    setObjectName(QStringLiteral("guestDesignCard"));
    buildUi();
    connect(m_state, &GuestDesignState::changed, this, [this] { redraw(); });
    redraw();
}

GuestDesignCard::~GuestDesignCard()
{
    // The state goes first: its pending save leaves while every widget of
    // the card is still whole.
    delete m_state;
    // The widgets go later, in the base class. Until then this null tells redraw() and the waiting
    // coroutines that the state is gone, even where a guarded pointer to the card still holds.
    m_state = nullptr;
}

// Makes the controls and connects them, mostly without values, which redraw() supplies. The chips
// and tiles get only their empty layouts here; rebuildTiles() fills them.
void GuestDesignCard::buildUi()
{
    const L10n texts = L10n::of(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new TitledCard(texts.t(QStringLiteral("guest_design")), texts.t(QStringLiteral("guest_design_hint")),
                                QStringLiteral("contrast"), {}, this);
    outer->addWidget(card);

    m_chipsBox = new QWidget(card);
    m_chipsBox->setObjectName(QStringLiteral("designGroups"));
    m_chips = new FlowLayout(m_chipsBox, 8, 8);
    m_chips->setContentsMargins(0, 0, 0, 0);
    card->addRow(m_chipsBox);

    m_tilesBox = new QWidget(card);
    m_tilesBox->setObjectName(QStringLiteral("designTiles"));
    m_tiles = new FlowLayout(m_tilesBox, 10, 10);
    m_tiles->setContentsMargins(0, 4, 0, 4);
    card->addRow(m_tilesBox);
    card->addRow(divider(card));

    auto* header = new QWidget(card);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    m_customTitle = new QLabel(header);
    m_customTitle->setObjectName(QStringLiteral("designCustomTitle"));
    m_customTitle->setTextFormat(Qt::PlainText);
    m_customTitle->setFont(theme::font(14, 600));
    theme::setColorRole(m_customTitle, "textStrong");
    headerRow->addWidget(m_customTitle, 1);
    m_preview = new QPushButton(icons::icon(QStringLiteral("visibility"), ThemeX::cs().primary, 18),
                                texts.t(QStringLiteral("preview")), header);
    m_preview->setObjectName(QStringLiteral("designPreview"));
    theme::setKind(m_preview, "text");
    headerRow->addWidget(m_preview);
    card->addRow(header);
    // The theme is asked for at the click, so the button follows whichever one is applied by then.
    connect(m_preview, &QPushButton::clicked, this, [this] { preview(m_state->current()); });

    auto* swatches = new QWidget(card);
    auto* swatchRow = new QHBoxLayout(swatches);
    swatchRow->setContentsMargins(0, 0, 0, 0);
    swatchRow->setSpacing(10);
    // The order matters: redraw() labels the swatches by position, so a key added or moved here
    // needs the same change in its labels array.
    for (const char* key : {"accent", "bg", "surface", "text"}) {
        auto* swatch = new VarSwatch(QString::fromLatin1(key), swatches);
        swatchRow->addWidget(swatch, 1);
        m_swatches.append(swatch);
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] {
            async::spawn(pickVar(swatch->key, swatch->text()), QStringLiteral("design colour"));
        });
    }
    card->addRow(swatches);

    auto* radius = new QWidget(card);
    auto* radiusRow = new QHBoxLayout(radius);
    radiusRow->setContentsMargins(0, 0, 0, 0);
    radiusRow->setSpacing(10);
    auto* radiusLabel = new QLabel(texts.t(QStringLiteral("corner_radius")), radius);
    radiusLabel->setTextFormat(Qt::PlainText);
    theme::setColorRole(radiusLabel, "textBody");
    radiusRow->addWidget(radiusLabel);
    m_radius = new QSlider(Qt::Horizontal, radius);
    m_radius->setObjectName(QStringLiteral("designRadius"));
    // redraw() clamps to the same bounds before it sets the slider.
    m_radius->setRange(0, 28);
    m_radius->setSingleStep(1);
    m_radius->setPageStep(1);
    m_radius->setAccessibleName(radiusLabel->text());
    radiusRow->addWidget(m_radius, 1);
    m_radiusText = new QLabel(radius);
    m_radiusText->setObjectName(QStringLiteral("designRadiusText"));
    m_radiusText->setMinimumWidth(48);
    theme::setColorRole(m_radiusText, "textMuted");
    radiusRow->addWidget(m_radiusText);
    card->addRow(radius);
    // Runs for the user's moves only, because redraw() blocks the slider's signals while it sets
    // the value.
    connect(m_radius, &QSlider::valueChanged, this,
            [this](int value) { m_state->setVar(QStringLiteral("radius"), Json(value)); });

    m_font = new ChoiceSlot(texts.t(QStringLiteral("font")),
                            [this](QString key) { m_state->setVar(QStringLiteral("font"), Json(key.toStdString())); },
                            card);
    m_font->setObjectName(QStringLiteral("designFont"));
    card->addRow(m_font);
    m_layout = new ChoiceField(
        texts.t(QStringLiteral("buttons_layout")), std::nullopt, std::nullopt,
        {{QStringLiteral("grid"), texts.t(QStringLiteral("layout_grid"))},
         {QStringLiteral("list"), texts.t(QStringLiteral("layout_list"))}},
        [this](QString key) { m_state->setVar(QStringLiteral("layout"), Json(key.toStdString())); }, card);
    m_layout->setObjectName(QStringLiteral("designLayout"));
    card->addRow(m_layout);

    // switchRow() hands the switch back through m_photos, which has to be filled before the object
    // name is set below.
    card->addRow(ui::switchRow(texts.t(QStringLiteral("photos_on_buttons")), {},
                               models::asBool(m_state->eff(QStringLiteral("photos"))),
                               [this](bool on) { m_state->setVar(QStringLiteral("photos"), Json(on)); }, &m_photos,
                               card));
    m_photos->setObjectName(QStringLiteral("designPhotos"));

    m_reset = new QPushButton(texts.t(QStringLiteral("design_reset")), card);
    m_reset->setObjectName(QStringLiteral("designReset"));
    theme::setKind(m_reset, "outlined");
    auto* resetRow = new QHBoxLayout();
    resetRow->addWidget(m_reset);
    resetRow->addStretch(1);
    card->rowsLayout()->addLayout(resetRow);
    connect(m_reset, &QPushButton::clicked, this, [this] { m_state->reset(); });
}

// Compares a text made of everything the chips and tiles show with that of the last build and
// stops if they are equal. Moving the radius slider therefore does not replace the tiles under the
// user, while a new group, applied theme or theme list does.
void GuestDesignCard::rebuildTiles()
{
    const L10n texts = L10n::of(this);
    const std::vector<Json> all = m_state->themes();
    const auto groups = m_state->pairsOf("theme_groups");
    const std::vector<Json> shown = m_state->shownThemes();
    // With no group, "night" applied and 12 themes the key starts with an empty line, "night" and
    // 12. The line breaks are there even when the parts are empty, so the first call never matches
    // the empty m_tilesKey.
    QString key = m_state->group() + u'\n' + m_state->current() + u'\n' + QString::number(all.size());
    for (const auto& [k, label] : groups)
        key += k + u'=' + label + u'\n';
    for (const Json& t : shown)
        key += QString::fromStdString(models::dumpJson(t));
    if (key == m_tilesKey)
        return;
    m_tilesKey = key;

    // Later: a chip's own tap brings this rebuild.
    auto drop = [](FlowLayout* layout) {
        // takeAt() passes the item to the caller, and deleting an item does not delete its widget,
        // so both are dealt with. The widget is hidden at once because it lives on until the event
        // loop runs.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    };
    drop(m_chips);
    auto addChip = [this](const QString& label, bool selected, std::function<void()> tap, const QString& name) {
        auto* chip = new TabChip(TabChipData{label, selected, std::move(tap), std::nullopt}, m_chipsBox);
        chip->setObjectName(name);
        m_chips->addWidget(chip);
    };
    // The count covers all themes, not only the group's, and the empty group means no filter.
    addChip(texts.t(QStringLiteral("tab_all")) + u' ' + QString::number(all.size()), m_state->group().isEmpty(),
            [this] { m_state->setGroup(QString()); }, QStringLiteral("designGroup_"));
    for (const auto& [k, label] : groups) {
        // A named copy, because a structured binding cannot be captured by a lambda before C++20.
        const QString group = k;
        addChip(label, m_state->group() == group, [this, group] { m_state->setGroup(group); },
                QStringLiteral("designGroup_") + group);
    }

    drop(m_tiles);
    for (const Json& t : shown) {
        auto* tile = new ThemeTile(t, textOf(models::member(t, "id")) == m_state->current(), m_tilesBox);
        m_tiles->addWidget(tile);
        // The theme is captured by value: the list it comes from ends with this call, the tile
        // does not.
        connect(tile, &QAbstractButton::clicked, this,
                [this, t] { async::spawn(choose(t), QStringLiteral("design choose")); });
    }
    m_tilesBox->setVisible(!shown.empty());
}

// Copies the state into the controls. It can run at any change, so it must not write back to the
// state.
void GuestDesignCard::redraw()
{
    if (!m_state)
        return;
    const L10n texts = L10n::of(this);
    rebuildTiles();
    m_customTitle->setText(texts.t(QStringLiteral("design_custom"),
                                   {{QStringLiteral("name"), textOf(models::member(m_state->theme(), "name"))}}));
    // Pairs by index with the keys in buildUi(): accent, bg, surface, text. The surface colour is
    // the one labelled as cards.
    const char* labels[] = {"color_accent", "color_bg", "color_cards", "color_text"};
    for (int i = 0; i < m_swatches.size(); ++i) {
        auto* swatch = static_cast<VarSwatch*>(m_swatches[i]);
        swatch->bind(texts.t(QString::fromLatin1(labels[i])), m_state->effText(swatch->key));
    }
    const int radius = m_state->effRadius();
    {
        // Without the block, setValue() would emit valueChanged and store the shown radius as an
        // override nobody chose.
        const QSignalBlocker block(m_radius);
        // Only the slider is limited. A theme with a radius of 40 puts the handle at 28, while the
        // text beside it still reads "40 px".
        m_radius->setValue(std::clamp(radius, 0, 28));
    }
    m_radius->setAccessibleDescription(QString::number(radius));
    m_radiusText->setText(QString::number(radius) + QStringLiteral(" px"));

    const auto fonts = m_state->pairsOf("fonts");
    m_font->setVisible(!fonts.empty());
    ChoiceField::Items fontItems(fonts.begin(), fonts.end());
    m_font->set(std::move(fontItems), m_state->fontShown());
    // No value at all counts as the grid, so the field has a choice to show.
    const QString layout = m_state->eff(QStringLiteral("layout")).is_null() ? QStringLiteral("grid")
                                                                            : m_state->effText(QStringLiteral("layout"));
    m_layout->setValue(layout);
    m_photos->setOn(models::asBool(m_state->eff(QStringLiteral("photos"))));
    // There is something to reset only while overrides exist.
    m_reset->setEnabled(!m_state->vars().empty());
}

ChoiceField* GuestDesignCard::fontChoice() const { return m_font->field(); }

// Walks the layout and not the child widgets, so tiles that rebuildTiles() has dropped but that
// are not yet deleted are left out.
QList<ThemeTile*> GuestDesignCard::tiles() const
{
    QList<ThemeTile*> out;
    for (int i = 0; i < m_tiles->count(); ++i)
        if (auto* tile = qobject_cast<ThemeTile*>(m_tiles->itemAt(i)->widget()))
            out << tile;
    return out;
}

QList<QAbstractButton*> GuestDesignCard::groupChips() const
{
    QList<QAbstractButton*> out;
    for (int i = 0; i < m_chips->count(); ++i)
        if (auto* chip = qobject_cast<QAbstractButton*>(m_chips->itemAt(i)->widget()))
            out << chip;
    return out;
}

// The theme comes by value because its tile may be replaced while the sheet is open.
QCoro::Task<> GuestDesignCard::choose(Json theme)
{
    QPointer<GuestDesignCard> self(this);
    const QString id = textOf(models::member(theme, "id"));
    if (id == m_state->current()) {
        preview(id);
        co_return;
    }
    const L10n texts = L10n::of(this);
    const QString name = textOf(models::member(theme, "name"));
    ui::SheetHeader header{name.isEmpty() ? id : name, texts.t(QStringLiteral("design_apply_hint"))};
    QCoro::Task<QString> sheet = ui::showActionSheet(
        this,
        {{QStringLiteral("preview"), texts.t(QStringLiteral("preview")), QStringLiteral("visibility")},
         {QStringLiteral("apply"), texts.t(QStringLiteral("apply")), QStringLiteral("check")}},
        header, 520);
    const QString picked = co_await std::move(sheet);
    // The card may have been deleted while the sheet was open. Any answer other than the two
    // below, such as a dismissed sheet, changes nothing.
    if (!self || !m_state)
        co_return;
    if (picked == u"preview") {
        preview(id);
    } else if (picked == u"apply") {
        QCoro::Task<> applying = m_state->apply(id);
        co_await std::move(applying);
    }
}

void GuestDesignCard::preview(const QString& id)
{
    const QUrl address = GuestDesignState::previewAddress(m_app.serviceOrigin(), m_state->data(), id, m_app.language());
    // No address means there is no page to open, and the tap passes without a message.
    if (address.isEmpty())
        return;
    // The lambda captures nothing on purpose: its arguments are copied into the coroutine, whereas
    // captures would die with the temporary lambda at the first wait.
    async::spawn(
        [](QPointer<QWidget> context, QString title, QString url) -> QCoro::Task<> {
            if (!context)
                co_return;
            QCoro::Task<std::optional<QVariant>> page = web_page::openInAppPage(context, title, url);
            co_await std::move(page);
        }(this, m_state->previewTitle(id), address.toString(QUrl::FullyEncoded)),
        QStringLiteral("theme preview"));
}

// The key and label are copies, since the dialog can stay open for as long as the user likes.
QCoro::Task<> GuestDesignCard::pickVar(QString key, QString label)
{
    QPointer<GuestDesignCard> self(this);
    const Json current = m_state->eff(key);
    // A variable without any value starts the picker at mid grey.
    const QString initial = current.is_null() ? QStringLiteral("#888888") : textOf(current);
    QCoro::Task<std::optional<QString>> pick = hotel_settings_screen::pickColor(this, label, initial);
    const std::optional<QString> picked = co_await std::move(pick);
    if (!self || !m_state || !picked)
        co_return;
    // Only a confirmed colour gets here; it is stored as the text the picker returned.
    m_state->setVar(key, Json(picked->toStdString()));
}
