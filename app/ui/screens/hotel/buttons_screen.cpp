/*
 * Shows the buttons as cards of tiles, one card for each row, and turns taps into changes of a
 * ButtonsScreenState. Data comes one way: the state's changed signal leads to redraw, which builds
 * the cards anew. A tap starts a coroutine that opens a sheet or dialog, waits for the code of the
 * chosen entry, and then calls the state or opens a page. The screen may be destroyed during such
 * a wait, so these coroutines hold a QPointer to it and test it before they use its members again.
 */
#include "ui/screens/hotel/buttons_screen.h"

#include "base/async.h"
#include "core/api.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/media/images.h"
#include "ui/screens/hotel/button_edit_page.h"
#include "ui/screens/pages/translations_page.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/bottom_sheet.h"
#include "ui/widgets/card.h"
#include "ui/widgets/common.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/popup_button.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/snack_failures.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

using buttons_screen::buttonTitle;
using models::RoomButton;

namespace {

constexpr int kSheetWidth = 520;
// Also the width of the picture's box in ButtonTile::paintEvent, which is what keeps that box
// nearly square.
constexpr int kTileHeight = 64;
constexpr int kGap = 8;

// One tile of a row: the picture or the icon, the title, and a dot that
// tells whether guests see the button. A hidden button is drawn faded. To
// assistive technology the tile tells the same in its description.
class ButtonTile final : public QAbstractButton {
public:
    // An empty standardText means an own button: the note under the title is left out, and the
    // description is shownText alone. Otherwise the two are joined with a comma. An empty
    // pictureUrl means the icon is drawn instead of a picture.
    ButtonTile(const RoomButton& button, const QString& title, const QString& standardText, const QString& shownText,
               const QString& pictureUrl, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_button(button), m_title(title), m_standard(standardText)
    {
        setObjectName(QStringLiteral("buttonTile_") + QString::number(button.id));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(kTileHeight);
        setMinimumWidth(0);
        // Ignored makes the layout disregard the tile's size hint. The equal column stretches then
        // share out the width alone, and a long title cannot widen its column.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(standardText.isEmpty() ? shownText : standardText + QStringLiteral(", ") + shownText);
        if (!pictureUrl.isEmpty()) {
            // Set before the image has arrived, so the first paint already keeps its place free
            // and the title does not jump later.
            m_hasPicture = true;
            QPointer<ButtonTile> self(this);
            // The load can outlast the tile, since redraw replaces tiles, hence the guarded
            // pointer and the test after the wait. Both values are passed as parameters because
            // those are copied into the coroutine's frame; captures would live in the lambda
            // object, which is gone once this statement ends.
            async::spawn(
                [](QPointer<ButtonTile> tile, QString url) -> QCoro::Task<> {
                    const QImage image = co_await images::appImages().image(url, 200);
                    if (tile) {
                        tile->m_picture = image;
                        tile->update();
                    }
                }(self, pictureUrl),
                QStringLiteral("button picture"));
        }
    }
    const RoomButton& button() const { return m_button; }
    // True as soon as a url was given, also while the image is loading or when it came back null.
    bool showsPicture() const { return m_hasPicture; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const ChatColors& cc = ThemeX::cc();
        // The opacity stays set for the rest of the paint, so ground, picture, texts and dot all
        // fade alike.
        if (!m_button.shown)
            p.setOpacity(0.5);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, 10, 10);
        p.fillPath(shape, underMouse() || hasFocus() ? cc.hairline : cc.subtleFill);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // x is the edge where the next part begins. It moves right from the left edge, or left
        // from the right edge in a right-to-left layout, and both branches below leave it where
        // the title starts.
        double x = rtl ? r.right() : r.left();
        if (m_hasPicture) {
            const QRectF box(rtl ? x - kTileHeight : x, r.top(), kTileHeight, r.height());
            // Without an image the box stays blank; the icon does not take its place.
            if (!m_picture.isNull()) {
                p.save();
                // The clip rounds the picture's corners along the tile's shape. Save and restore
                // keep it from applying to the texts and the dot.
                p.setClipPath(shape);
                // Cropped to fill the square.
                const QSizeF s = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
                // The size that would cover the box is turned back into a crop in image pixels.
                // Take a box of 64 by 64 and an image of 200 by 100: s is 128 by 64, which is 32
                // too wide on either side, and 32 * 200 / 128 is 50. The source is then the middle
                // 100 by 100 of the image.
                const QRectF src((s.width() - box.width()) / 2 * m_picture.width() / s.width(),
                                 (s.height() - box.height()) / 2 * m_picture.height() / s.height(),
                                 box.width() * m_picture.width() / s.width(),
                                 box.height() * m_picture.height() / s.height());
                p.drawImage(box, m_picture, src);
                p.restore();
            }
            x = rtl ? x - kTileHeight - 10 : x + kTileHeight + 10;
        } else {
            const QRectF box(rtl ? x - 48 : x, r.top(), 48, r.height());
            icons::paint(p, buttons_screen::iconGlyph(m_button.iconKey), cc.textMuted,
                         QRectF(box.center().x() - 11, box.center().y() - 11, 22, 22));
            x = rtl ? x - 48 : x + 48;
        }
        // Kept free for the dot, which is 8 wide and starts 18 from the edge: the text ends 26
        // from the edge, so 8 px remain between them.
        const double dotSpace = 26;
        const QRectF text = rtl ? QRectF(r.left() + dotSpace, r.top() + 6, x - r.left() - dotSpace, r.height() - 12)
                                : QRectF(x, r.top() + 6, r.right() - x - dotSpace, r.height() - 12);
        const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
        const QFont titleFont = theme::font(14, 500);
        const QFont noteFont = theme::font(11.5);
        const QFontMetrics tm(titleFont);
        const QFontMetrics nm(noteFont);
        const QStringList lines = titleLines(tm, int(text.width()));
        // The title lines and the note, with 1 px above it, are centred as one block. Two lines of
        // 17 and a note of 14 make 34 + 15 = 49, so the block starts 24.5 above the centre.
        const double blockH = lines.size() * tm.height() + (m_standard.isEmpty() ? 0 : nm.height() + 1);
        double y = text.center().y() - blockH / 2;
        p.setFont(titleFont);
        p.setPen(cc.textStrong);
        for (const QString& line : lines) {
            p.drawText(QRectF(text.left(), y, text.width(), tm.height()), Qt::AlignVCenter | side, line);
            y += tm.height();
        }
        if (!m_standard.isEmpty()) {
            p.setFont(noteFont);
            p.setPen(cc.textMuted);
            p.drawText(QRectF(text.left(), y + 1, text.width(), nm.height()), Qt::AlignVCenter | side,
                       nm.elidedText(m_standard, Qt::ElideRight, int(text.width())));
        }
        const double dotX = rtl ? r.left() + 10 : r.right() - 18;
        p.setPen(Qt::NoPen);
        p.setBrush(m_button.shown ? cc.positive : cc.danger);
        p.drawEllipse(QRectF(dotX, r.center().y() - 4, 8, 8));
    }

private:
    // At most two lines, the second cut with an ellipsis.
    QStringList titleLines(const QFontMetrics& fm, int width) const
    {
        // A very narrow tile can leave no width for the title, and then no title line is drawn.
        if (width <= 0)
            return {};
        if (fm.horizontalAdvance(m_title) <= width)
            return {m_title};
        const QStringList words = m_title.split(u' ');
        QString first;
        int used = 0;
        // Words join the first line while they fit. used counts them, and the word that stopped
        // the loop opens the second line. If "Order room" fits but "Order room service" does not,
        // used ends at 2 and the lines are "Order room" and "service".
        for (; used < words.size(); ++used) {
            const QString next = first.isEmpty() ? words[used] : first + u' ' + words[used];
            if (fm.horizontalAdvance(next) > width)
                break;
            first = next;
        }
        // Not even the first word fits, so breaking between words is no help and the title becomes
        // one shortened line.
        if (first.isEmpty())
            return {fm.elidedText(m_title, Qt::ElideRight, width)};
        const QString rest = words.mid(used).join(u' ');
        return {first, fm.elidedText(rest, Qt::ElideRight, width)};
    }

    // A copy from the time the tile was built. Later changes of the button reach the screen
    // through the new tiles that redraw makes.
    RoomButton m_button;
    QString m_title;
    QString m_standard;
    QImage m_picture;
    bool m_hasPicture = false;
};

// The card of one row: its place and layout, its menu, its tiles.
class RowCard final : public ui::Card {
public:
    // 12 px below the card belong to it.
    RowCard(qint64 row, QWidget* parent = nullptr) : ui::Card(12, 12, parent), row(row)
    {
        setObjectName(QStringLiteral("buttonRow_") + QString::number(row));
        QVBoxLayout* col = column();
        col->setContentsMargins(14, 8, 8, 14);
        col->setSpacing(8);
        auto* head = new QHBoxLayout();
        head->setContentsMargins(0, 0, 0, 0);
        title = TextView::line({}, this);
        title->setObjectName(QStringLiteral("buttonRowTitle"));
        title->setTextFont(theme::font(13.5, 600));
        title->setRole(QStringLiteral("textBody"));
        head->addWidget(title, 1);
        more = new IconButton(QStringLiteral("more_horiz"), QString(), this);
        more->setObjectName(QStringLiteral("buttonRowMore"));
        head->addWidget(more);
        col->addLayout(head);
        grid = new QGridLayout();
        // The 6 px on the right add to the column's 8 and equal the 14 on the left. The head line
        // has just the 8, so the menu button sits closer to the card's edge than the tiles.
        grid->setContentsMargins(0, 0, 6, 0);
        grid->setSpacing(kGap);
        col->addLayout(grid);
    }
    // The number the state knows the row by. It is not the place shown in the title, which is
    // counted from 1 without gaps.
    qint64 row;
    TextView* title;
    IconButton* more;
    QGridLayout* grid;
};

// A row of a sheet of our own: an icon, a title with an optional line under
// it, and at its end an icon, a muted note or a switch. A row with a switch
// asks as the switch does: choosing it answers the code, and the screen
// flips what the button holds.
class SheetEntry final : public ui::AskingButton {
public:
    // What an entry shows and which code it answers. There is room for one thing at its end:
    // paintEvent tests switchOn first, then endIcon, then note, and draws the first that is set.
    // The defaults let a caller give code, title and icon and leave out the rest.
    struct Spec {
        QString code;
        QString title;
        QString icon;
        QString subtitle{};
        QString endIcon{};
        QString note{};
        bool danger = false;
        bool primaryIcon = false;
        // Unset means there is no switch at all; false means a switch that is off.
        std::optional<bool> switchOn{};
    };

    // Title, subtitle and note are painted by hand, so the accessible name and description are set
    // here to tell the same. The subtitle goes before the note when both are given. An entry
    // becomes checkable when it has a switch.
    SheetEntry(Spec spec, QWidget* parent) : ui::AskingButton(Face::Switch, parent), m_spec(std::move(spec))
    {
        setObjectName(QStringLiteral("sheetAction_") + m_spec.code);
        setText(m_spec.title);
        setAccessibleName(m_spec.title);
        setAccessibleDescription(m_spec.subtitle.isEmpty() ? m_spec.note : m_spec.subtitle);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        if (m_spec.switchOn) {
            setCheckable(true);
            setChecked(*m_spec.switchOn);
        }
        setMinimumHeight(m_spec.subtitle.isEmpty() ? 52 : 64);
    }
    // The 120 px cover what stands around the title. With an icon and a switch the title starts 58
    // px from one edge and stops 60 px before the other, 118 in all. The height is the same as the
    // minimum set in the constructor.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(theme::font(15, 500));
        return {fm.horizontalAdvance(m_spec.title) + 120, m_spec.subtitle.isEmpty() ? 52 : 64};
    }
    const Spec& spec() const { return m_spec; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        if (!isEnabled())
            p.setOpacity(0.55);
        const QRectF r = QRectF(rect()).adjusted(8, 2, -8, -2);
        // A disabled entry is faded and gets no row ground, so it does not answer the pointer as
        // the others do.
        if (isEnabled())
            ui::paintRowGround(p, *this, r);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor fg = m_spec.danger ? cc.danger : cc.textStrong;
        const QColor iconColor = m_spec.danger ? cc.danger : m_spec.primaryIcon ? ThemeX::cs().primary : cc.textBody;
        double x = rtl ? r.right() - 14 : r.left() + 14;
        if (!m_spec.icon.isEmpty()) {
            icons::paint(p, m_spec.icon, iconColor, QRectF(rtl ? x - 22 : x, r.center().y() - 11, 22, 22));
            x = rtl ? x - 36 : x + 36;
        }
        // The end: a switch, an icon or a note.
        double endW = 8;
        // endEdge is where the end part itself stops, 12 px inside the row. endW is the space the
        // title must leave free, counted from the row's edge: for the switch that is the 12 and a
        // track of 40, hence 52.
        const double endEdge = rtl ? r.left() + 12 : r.right() - 12;
        if (m_spec.switchOn) {
            endW = 52;
            const QRectF track(rtl ? endEdge : endEdge - 40, r.center().y() - 12, 40, 24);
            p.setPen(Qt::NoPen);
            p.setBrush(isChecked() ? ThemeX::cs().primary : cc.hairline);
            p.drawRoundedRect(track, 12, 12);
            // The knob is at the right end when the switch is on in a left-to-right layout, or off
            // in a right-to-left one. It is 18 wide and 3 from the track's end, which gives the 21
            // below.
            const bool atEnd = isChecked() != rtl;
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(atEnd ? track.right() - 21 : track.left() + 3, track.top() + 3, 18, 18));
        } else if (!m_spec.endIcon.isEmpty()) {
            endW = 40;
            icons::paint(p, m_spec.endIcon, ThemeX::cs().primary,
                         QRectF(rtl ? endEdge : endEdge - 22, r.center().y() - 11, 22, 22));
        } else if (!m_spec.note.isEmpty()) {
            p.setFont(theme::font(12.5));
            const QFontMetrics nm(p.font());
            // A note takes half the row at most and is cut with an ellipsis beyond that, so the
            // title keeps its share. In a row of 504 px the limit is 252.
            endW = std::min<double>(nm.horizontalAdvance(m_spec.note) + 20, r.width() / 2);
            p.setPen(cc.textMuted);
            const QRectF nr(rtl ? endEdge : endEdge - endW + 8, r.top(), endW - 8, r.height());
            p.drawText(nr, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight),
                       nm.elidedText(m_spec.note, Qt::ElideRight, int(nr.width())));
        }
        const QRectF tr = rtl ? QRectF(r.left() + endW, r.top(), x - r.left() - endW, r.height())
                              : QRectF(x, r.top(), r.right() - x - endW, r.height());
        const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
        p.setFont(theme::font(15, 500));
        const QFontMetrics fm(p.font());
        p.setPen(fg);
        if (m_spec.subtitle.isEmpty()) {
            p.drawText(tr, Qt::AlignVCenter | side, fm.elidedText(m_spec.title, Qt::ElideRight, int(tr.width())));
            return;
        }
        const QFont small = theme::font(12.5);
        const QFontMetrics sm(small);
        // Both lines and the 2 px between them are centred as one block. Heights of 18 and 15 make
        // 35, and the integer division starts the block 17 above the centre.
        const double top = tr.center().y() - (fm.height() + sm.height() + 2) / 2;
        p.drawText(QRectF(tr.left(), top, tr.width(), fm.height()), Qt::AlignVCenter | side,
                   fm.elidedText(m_spec.title, Qt::ElideRight, int(tr.width())));
        p.setFont(small);
        p.setPen(cc.textMuted);
        p.drawText(QRectF(tr.left(), top + fm.height() + 2, tr.width(), sm.height()), Qt::AlignVCenter | side,
                   sm.elidedText(m_spec.subtitle, Qt::ElideRight, int(tr.width())));
    }

private:
    Spec m_spec;
};

// A hairline between parts of a sheet, inset as its rows' texts are.
class Divider final : public QWidget {
public:
    // The line is 1 px high at 8 from the top, which leaves 8 px of space on both sides of it.
    Divider() { setFixedHeight(17); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The 22 px on either side are the 8 px inset and the 14 px lead of a SheetEntry, so the
        // line starts where the entries' icons or titles do.
        p.fillRect(QRectF(22, 8, width() - 44, 1), ThemeX::cc().hairline);
    }
};

// The text wraps, so a long one makes the label taller instead of the sheet wider. A caller may
// still change the font afterwards, as redraw does for its hint.
QLabel* mutedLine(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::font(12.5));
    theme::setColorRole(label, "textMuted");
    return label;
}

// A sheet of entries under a header; the entries close it with their code.
ui::ModalFrame* openEntrySheet(QWidget* context, const QString& objectName, QWidget* header,
                               const QList<QWidget*>& rows)
{
    auto* content = new QWidget();
    content->setObjectName(objectName);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(0);
    if (header)
        col->addWidget(header);
    for (QWidget* row : rows) {
        // The rows arrive without a parent. From here on the content owns them, and they are
        // deleted together with it.
        row->setParent(content);
        col->addWidget(row);
    }
    ui::ModalFrame* frame = ui::openSheet(context, content, kSheetWidth);
    // The entries are connected after the sheet is open because finishOnClick needs its frame.
    // Rows that are no SheetEntry, such as the divider and the heading, fail the cast and are
    // passed over.
    for (QWidget* row : rows) {
        if (auto* entry = dynamic_cast<SheetEntry*>(row)) {
            ui::finishOnClick(entry, frame, [code = entry->spec().code] { return code; });
            // Puts the focus on the first entry that can be chosen. Once an entry in the content
            // has the focus, the test keeps later ones from taking it.
            if (!content->focusWidget() && entry->isEnabled())
                entry->setFocus(Qt::OtherFocusReason);
        }
    }
    return frame;
}

QWidget* sheetHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QLabel* t = ui::sheetTitle(title, box);
    // A subtitle belongs close under the title, so the title's lower margin is cut to 2 px then.
    // Without one the title keeps the margins that sheetTitle gave it.
    if (!subtitle.isEmpty()) {
        t->setContentsMargins(22, 4, 22, 2);
        col->addWidget(t);
        QLabel* s = mutedLine(subtitle, box);
        s->setObjectName(QStringLiteral("sheetSubtitle"));
        s->setContentsMargins(22, 0, 22, 10);
        col->addWidget(s);
    } else {
        col->addWidget(t);
    }
    return box;
}

// Waits until the sheet is closed and gives the code of the chosen entry. An invalid result
// becomes an empty string, which the callers take as no choice, so an entry must not have an empty
// code. The frame is not used after the wait.
QCoro::Task<QString> codeOf(ui::ModalFrame* frame)
{
    const ui::Completion<QVariant> result = frame->result();
    const QVariant chosen = co_await result;
    co_return chosen.isValid() ? chosen.toString() : QString();
}

QString rowText(const L10n& t, int place) { return t.t(QStringLiteral("btn_row_n"), {{QStringLiteral("n"), place}}); }

// The place (1, 2, 3 ...) of a row number among the rows; 0 for none.
int placeOf(const QMap<qint64, ButtonsScreenState::Row>& rows, qint64 row)
{
    // The map is sorted by row number, so its order is the order on the screen. For the rows 2, 5
    // and 9 the places are 1, 2 and 3, and asking for 5 gives 2.
    int place = 1;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it, ++place)
        if (it.key() == row)
            return place;
    return 0;
}

} // namespace

// wire comes before the load is spawned, or a changed signal from the first load could be missed.
// The redraw in between puts the state as it is before loading on the page.
ButtonsScreen::ButtonsScreen(AppState& app, QWidget* parent)
    : ui::Page(parent), m_app(app), m_state(new ButtonsScreenState(app, this))
{
    buildUi();
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("buttons load"));
}

// Makes the parts that stay as long as the screen does: the page, its menu and the floating
// button. The cards come from redraw.
void ButtonsScreen::buildUi()
{
    setObjectName(QStringLiteral("buttonsScreen"));
    const L10n t = L10n::of(this);
    m_page = SectionPage::fill(this, t.t(QStringLiteral("web_buttons")));

    auto* more = new IconButton(QStringLiteral("more_vert"), t.t(QStringLiteral("more")));
    more->setObjectName(QStringLiteral("buttonsMenuButton"));
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("buttonsMenu"));
    m_menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 24px 0 16px; }"));
    QAction* addRowAction = m_menu->addAction(t.t(QStringLiteral("btn_add_row")));
    // The data tells the handler below which action was chosen; the texts are translated and
    // cannot serve for that.
    addRowAction->setData(QStringLiteral("row"));
    QAction* resetAction = ui::addColoredAction(m_menu, t.t(QStringLiteral("btn_reset")), QStringLiteral("danger"));
    resetAction->setData(QStringLiteral("reset"));
    ui::opensPopup(more, m_menu);
    // Lines up the right edges of menu and button. A menu of 200 px under a button of 48 px opens
    // 152 px to the left of the button's left edge.
    connect(more, &QAbstractButton::clicked, this,
            [this, more] { m_menu->popup(more->mapToGlobal(QPoint(more->width() - m_menu->sizeHint().width(), more->height()))); });
    // Whatever is not reset adds a row, so a third action in this menu needs a branch of its own.
    connect(m_menu, &QMenu::triggered, this, [this](QAction* action) {
        if (action->data().toString() == QLatin1String("reset"))
            async::spawn(reset(), QStringLiteral("buttons reset"));
        else
            async::spawn(addRow(), QStringLiteral("buttons add row"));
    });
    m_page->setActions({more});

    auto* add = new FloatingButton(QStringLiteral("add"), t.t(QStringLiteral("btn_add")));
    add->setObjectName(QStringLiteral("buttonAddButton"));
    // The last row is asked for at the click, so the button goes to the row that is last at that
    // time.
    connect(add, &QAbstractButton::clicked, this, [this] {
        async::spawn(addTo(m_state->lastRowNumber()), QStringLiteral("buttons add"));
    });
    m_page->setFloatingButton(add);
    m_page->setLoading(true);
}

void ButtonsScreen::wire()
{
    // The task lasts as long as the load, so the page can tell when the refresh is over.
    m_page->setOnRefresh([this]() -> QCoro::Task<> { co_await m_state->load(); });
    connect(m_state, &ButtonsScreenState::changed, this, &ButtonsScreen::redraw);
    common::snackFailures(this, m_state);
}

// Builds the hint and the cards from the state alone and keeps nothing of the former ones. Moves,
// new layouts and removals therefore need no code of their own here.
void ButtonsScreen::redraw()
{
    const ButtonsScreenState& s = *m_state;
    // The page is told about loading and errors first. If it answers false, no cards are built.
    if (!m_page->showLoad(s.loading(), s.error()))
        return;
    const L10n t = L10n::of(this);
    QList<QWidget*> blocks;
    QLabel* hint = mutedLine(t.t(QStringLiteral("btn_builder_hint")), nullptr);
    hint->setObjectName(QStringLiteral("buttonsHint"));
    hint->setFont(theme::font(13.5));
    hint->setContentsMargins(2, 0, 2, 4);
    blocks.append(hint);
    // Held in a local because the iterators of the loop below need one map that stays unchanged.
    const QMap<qint64, ButtonsScreenState::Row> rows = s.rows();
    const QString standardText = t.t(QStringLiteral("btn_standard"));
    const QString shownText = t.t(QStringLiteral("btn_shown"));
    const QString hiddenText = t.t(QStringLiteral("btn_hidden"));
    const QString dot = QString::fromUtf8(" \u00B7 ");
    int place = 1;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it, ++place) {
        auto* card = new RowCard(it.key());
        card->title->setText(rowText(t, place) + dot + ButtonsScreenState::layoutLabel(t, it.value()));
        card->more->setTip(t.t(QStringLiteral("more")), rowText(t, place));
        // The row number is copied into the handler, as the iterator is gone by the time of a
        // click. rowActions looks the row up again.
        connect(card->more, &QAbstractButton::clicked, this, [this, row = it.key()] {
            async::spawn(rowActions(row), QStringLiteral("buttons row sheet"));
        });
        // Each column gets the same stretch, also one that has no tile, so a row with fewer
        // buttons than columns keeps its tiles at their normal width. The count must not be 0,
        // since the tiles' positions are found by dividing by it.
        const int c = ButtonsScreenState::cols(it.value());
        for (int k = 0; k < c; ++k)
            card->grid->setColumnStretch(k, 1);
        int index = 0;
        for (const RoomButton& b : it.value()) {
            const std::optional<QString> picture = b.picture();
            auto* tile = new ButtonTile(b, buttonTitle(t, b), b.standard ? standardText : QString(),
                                        b.shown ? shownText : hiddenText,
                                        picture ? m_app.api().fileUrl(*picture) : QString(), card);
            // The handler keeps the id, not the button, so actions works with the state's present
            // data and ends at once if the button is gone.
            connect(tile, &QAbstractButton::clicked, this, [this, id = b.id] {
                async::spawn(actions(id), QStringLiteral("buttons sheet"));
            });
            card->grid->addWidget(tile, index / c, index % c);
            ++index;
        }
        blocks.append(card);
    }
    m_page->setChildren(blocks);
}

namespace {

// Plain functions around the waits: GCC 12 cannot keep an initializer list
// alive across a co_await.
QList<QWidget*> buttonSheetRows(const L10n& t, const RoomButton& b, bool first, bool last)
{
    using Spec = SheetEntry::Spec;
    // Earlier means towards the start of reading, so the two arrows change places in right-to-left
    // languages.
    const bool rtl = L10n::isRightToLeft(t.lang());
    QList<QWidget*> rows;
    rows << new SheetEntry(Spec{QStringLiteral("toggle"), t.t(QStringLiteral("btn_shown")), QStringLiteral("visibility"),
                                {}, {}, {}, false, false, b.shown},
                           nullptr);
    rows << new SheetEntry(Spec{QStringLiteral("edit"), t.t(QStringLiteral("edit")), QStringLiteral("edit")}, nullptr);
    rows << new SheetEntry(Spec{QStringLiteral("tr"), t.t(QStringLiteral("translations")), QStringLiteral("translate")},
                           nullptr);
    // first and last refer to the button's own row. An entry that could not move the button within
    // it is left out rather than disabled.
    if (!first)
        rows << new SheetEntry(Spec{QStringLiteral("up"), t.t(QStringLiteral("btn_move_earlier")),
                                    rtl ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back")},
                               nullptr);
    if (!last)
        rows << new SheetEntry(Spec{QStringLiteral("down"), t.t(QStringLiteral("btn_move_later")),
                                    rtl ? QStringLiteral("arrow_back") : QStringLiteral("arrow_forward")},
                               nullptr);
    rows << new SheetEntry(Spec{QStringLiteral("row"), t.t(QStringLiteral("btn_move_row")), QStringLiteral("swap_horiz")},
                           nullptr);
    // A standard button can be hidden with the switch above but has no delete entry.
    if (!b.standard)
        rows << new SheetEntry(Spec{QStringLiteral("del"), t.t(QStringLiteral("delete")), QStringLiteral("delete"), {},
                                    {}, {}, true},
                               nullptr);
    return rows;
}

} // namespace

QCoro::Task<> ButtonsScreen::actions(qint64 buttonId)
{
    // The button may have gone since its tile was built, and then no sheet opens.
    const std::optional<RoomButton> found = m_state->button(buttonId);
    if (!found)
        co_return;
    QPointer<ButtonsScreen> self(this);
    // The sheet can stay open for long. With a copy, the title and id used after the wait are
    // those the sheet was opened for.
    const RoomButton b = *found;
    const L10n t = L10n::of(this);
    const QString title = buttonTitle(t, b);
    // value gives an empty row if the number is unknown. The isEmpty tests keep first() and last()
    // from being called on it; both flags are false then.
    const ButtonsScreenState::Row row = m_state->rows().value(b.row);
    const bool first = !row.isEmpty() && row.first().id == b.id;
    const bool last = !row.isEmpty() && row.last().id == b.id;
    ui::ModalFrame* frame =
        openEntrySheet(this, QStringLiteral("buttonSheet"),
                       sheetHeader(title, b.standard ? t.t(QStringLiteral("btn_standard")) : QString()),
                       buttonSheetRows(t, b, first, last));
    const QString code = co_await codeOf(frame);
    // Nothing is done if the screen was destroyed during the wait or the sheet was closed without
    // a choice. self is null in the first case, so this must come before m_state is used.
    if (!self || code.isEmpty())
        co_return;
    if (code == QLatin1String("toggle")) {
        co_await m_state->toggle(b.id);
    } else if (code == QLatin1String("edit")) {
        const std::optional<RoomButton> button = b;
        co_await edit(button);
    } else if (code == QLatin1String("tr")) {
        // The page needs a navigator to be shown in; if none is found, the entry has no effect.
        if (ui::Navigator* nav = ui::Navigator::of(this)) {
            auto* page = new TranslationsPage(m_app, QStringLiteral("button"), b.id, title, true, nav);
            co_await nav->push(page);
        }
    } else if (code == QLatin1String("up")) {
        m_state->move(b.id, -1);
    } else if (code == QLatin1String("down")) {
        m_state->move(b.id, +1);
    } else if (code == QLatin1String("row")) {
        co_await moveToRow(b.id);
    } else if (code == QLatin1String("del")) {
        const QString label = t.t(QStringLiteral("delete"));
        const QString question = t.t(QStringLiteral("btn_delete_q"));
        const std::optional<QString> body = title;
        const bool sure = co_await common::confirm(this, label, question, body, true);
        // The question was a second wait, so self is tested again before m_state is read.
        if (self && sure)
            co_await m_state->remove(b.id);
    }
}

namespace {

QList<ui::SheetAction> rowSheetActions(const L10n& t, bool deletable)
{
    QList<ui::SheetAction> actions = {
        {QStringLiteral("layout"), t.t(QStringLiteral("btn_row_layout")), QStringLiteral("view_column")},
        {QStringLiteral("add"), t.t(QStringLiteral("btn_add")), QStringLiteral("add")},
    };
    if (deletable)
        actions.append({QStringLiteral("del"), t.t(QStringLiteral("btn_row_delete")), QStringLiteral("delete"), true});
    return actions;
}

} // namespace

QCoro::Task<> ButtonsScreen::rowActions(qint64 row)
{
    const QMap<qint64, ButtonsScreenState::Row> rows = m_state->rows();
    if (!rows.contains(row))
        co_return;
    QPointer<ButtonsScreen> self(this);
    const ButtonsScreenState::Row buttons = rows.value(row);
    const L10n t = L10n::of(this);
    // A single standard button keeps the whole row from being deleted, as such a button cannot be
    // deleted on its own either.
    bool deletable = true;
    for (const RoomButton& b : buttons)
        deletable = deletable && !b.standard;
    const QList<ui::SheetAction> actions = rowSheetActions(t, deletable);
    // The same number as the row's card.
    const ui::SheetHeader header{rowText(t, placeOf(rows, row)), {}};
    const QString code = co_await ui::showActionSheet(this, actions, header, kSheetWidth);
    if (!self || code.isEmpty())
        co_return;
    if (code == QLatin1String("layout")) {
        // The first button's layout stands for the whole row, which must have at least one button
        // here. The reference points into the local copy, which the coroutine keeps across the
        // wait.
        const RoomButton& first = buttons.first();
        const std::optional<Layout> layout = co_await askLayout(first.fullWidth, first.columns);
        if (self && layout)
            co_await m_state->setRowLayout(row, *layout);
    } else if (code == QLatin1String("add")) {
        co_await addTo(row);
    } else if (code == QLatin1String("del")) {
        const QString label = t.t(QStringLiteral("delete"));
        const QString question = t.t(QStringLiteral("btn_row_delete_q"));
        const std::optional<QString> noBody;
        const bool sure = co_await common::confirm(this, label, question, noBody, true);
        if (self && sure)
            co_await m_state->removeRow(row);
    }
}

namespace {

// A standard button's key is the code of its entry, beside the fixed code own. addTo tells the two
// kinds apart by that word, so it cannot be used as a key in the table.
QList<QWidget*> addSheetRows(const L10n& t, const QSet<QString>& used)
{
    using Spec = SheetEntry::Spec;
    QList<QWidget*> rows;
    rows << new SheetEntry(Spec{QStringLiteral("own"), t.t(QStringLiteral("btn_new_own")), QStringLiteral("add_circle"),
                                t.t(QStringLiteral("btn_new_own_hint")), {}, {}, false, true},
                           nullptr);
    auto* divider = new Divider();
    divider->setObjectName(QStringLiteral("addSheetDivider"));
    rows << divider;
    auto* heading = new QLabel(t.t(QStringLiteral("btn_standard_list")));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(theme::font(12.5, 600));
    theme::setColorRole(heading, "textMuted");
    heading->setContentsMargins(22, 4, 22, 6);
    rows << heading;
    for (const buttons_screen::StandardButton& s : buttons_screen::kStandardButtons) {
        const QString key = QString::fromLatin1(s.key);
        const bool isUsed = used.contains(key);
        Spec spec{key, t.t(QString::fromLatin1(s.titleKey)), QString()};
        // A standard button already in use stays in the list, disabled and with a note, so the
        // user sees why it cannot be chosen. The others get a plus sign in that place.
        if (isUsed)
            spec.note = t.t(QStringLiteral("btn_already"));
        else
            spec.endIcon = QStringLiteral("add");
        auto* entry = new SheetEntry(spec, nullptr);
        entry->setEnabled(!isUsed);
        rows << entry;
    }
    return rows;
}

} // namespace

// Callers that mean an existing row leave cols and full to their defaults. addRow passes the
// layout just chosen, because its row has no button yet to take one from.
QCoro::Task<> ButtonsScreen::addTo(qint64 row, std::optional<qint64> cols, std::optional<bool> full)
{
    QPointer<ButtonsScreen> self(this);
    // Made before the sheet opens. The entries marked as used and the place of the new button then
    // come from the same plan, even if the state changes while the sheet is open.
    const ButtonsScreenState::AddPlan plan = m_state->addPlan(row, cols, full);
    const L10n t = L10n::of(this);
    ui::ModalFrame* frame = openEntrySheet(this, QStringLiteral("addSheet"), nullptr, addSheetRows(t, plan.usedKeys));
    const QString code = co_await codeOf(frame);
    if (!self || code.isEmpty())
        co_return;
    if (code == QLatin1String("own")) {
        // Left empty on purpose: no button tells the edit page to start a new one in the plan's
        // row and layout.
        const std::optional<RoomButton> newButton;
        co_await edit(newButton, plan.row, plan.full, plan.cols);
    } else {
        co_await m_state->addStandard(code, plan);
    }
}

// Gives the chosen layout, or nullopt if the dialog ends in any way but Save. A given row's layout
// is selected at the start.
QCoro::Task<std::optional<ButtonsScreen::Layout>> ButtonsScreen::askLayout(bool full, qint64 cols)
{
    // Shared between this coroutine and the handler of the radio buttons, so neither depends on
    // how long the other lives.
    auto layout = std::make_shared<Layout>(ButtonsScreenState::layoutStart(full, cols));
    const L10n t = L10n::of(this);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("layoutDialog"));
    QVBoxLayout* col = ui::dialogColumn(content, 0);
    col->addWidget(ui::dialogTitle(t.t(QStringLiteral("btn_row_layout")), content));
    col->addSpacing(12);
    auto* group = new QButtonGroup(content);
    const qint64 selected = ButtonsScreenState::layoutEntry(*layout);
    // The id of an entry is also the number of columns it offers: 2 and 3 stand for themselves,
    // and 1 is the full width entry.
    for (int v = 1; v <= 3; ++v) {
        auto* radio = new QRadioButton(v == 1 ? t.t(QStringLiteral("btn_full_width"))
                                              : t.t(QStringLiteral("btn_cols_n"), {{QStringLiteral("n"), v}}),
                                       content);
        radio->setObjectName(QStringLiteral("layout_") + QString::number(v));
        radio->setMinimumHeight(40);
        // Checked before idToggled is connected, so setting up the dialog does not count as a
        // choice and leaves the layout as it started.
        radio->setChecked(v == selected);
        group->addButton(radio, v);
        col->addWidget(radio);
    }
    group->setExclusive(true);
    // The checked entry is the choice, however it was checked: a screen
    // reader's "Toggle" checks a radio without a click.
    QObject::connect(group, &QButtonGroup::idToggled, content, [layout](int v, bool checked) {
        // Going from one radio to another reports two toggles, off for the old and on for the new.
        // The second is the choice.
        if (checked)
            *layout = ButtonsScreenState::layoutChosen(*layout, v);
    });
    col->addSpacing(18);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(t.t(QStringLiteral("cancel")), content);
    cancel->setObjectName(QStringLiteral("layoutCancel"));
    theme::setKind(cancel, "text");
    auto* save = new QPushButton(t.t(QStringLiteral("save")), content);
    save->setObjectName(QStringLiteral("layoutSave"));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    col->addLayout(buttons);
    content->setAccessibleName(t.t(QStringLiteral("btn_row_layout")));
    ui::ModalFrame* frame = ui::ModalFrame::open(this, content, ui::ModalFrame::Kind::Dialog, 360);
    // Cancel passes no value and Save passes true. The test after the wait accepts a valid true
    // and nothing else.
    ui::finishOnClick(cancel, frame);
    ui::finishOnClick(save, frame, [] { return true; });
    const ui::Completion<QVariant> result = frame->result();
    const QVariant answer = co_await result;
    if (!answer.isValid() || !answer.toBool())
        co_return std::nullopt;
    // Read after the wait, when the handler has stored the last choice in it.
    co_return ButtonsScreenState::layoutSaved(*layout);
}

// Asks for the layout first and then goes on as adding a button does. If the second sheet is
// closed without a choice, addTo returns before it adds a button, so no empty row is left behind.
QCoro::Task<> ButtonsScreen::addRow()
{
    QPointer<ButtonsScreen> self(this);
    const std::optional<Layout> layout = co_await askLayout();
    if (!self || !layout)
        co_return;
    // Taken after the wait, so that rows added in the meantime are counted.
    const qint64 row = m_state->newRowNumber();
    const std::optional<qint64> cols = layout->cols;
    const std::optional<bool> full = layout->full;
    co_await addTo(row, cols, full);
}

QCoro::Task<> ButtonsScreen::reset()
{
    QPointer<ButtonsScreen> self(this);
    const L10n t = L10n::of(this);
    const QString label = t.t(QStringLiteral("btn_reset"));
    const QString question = t.t(QStringLiteral("btn_reset_q"));
    const std::optional<QString> body = t.t(QStringLiteral("btn_reset_body"));
    const bool sure = co_await common::confirm(this, label, question, body, true);
    // m_state belongs to the screen, so self has to be tested before it is read.
    if (self && sure)
        co_await m_state->reset();
}

namespace {

// The title shows the place, but the code is the row number: rows 2 and 5 appear as places 1 and 2
// and answer "2" and "5". The last entry answers "new", which no number can be mistaken for.
QList<QWidget*> moveRows(const L10n& t, const QMap<qint64, ButtonsScreenState::Row>& rows, qint64 current)
{
    using Spec = SheetEntry::Spec;
    QList<QWidget*> out;
    int place = 1;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it, ++place) {
        QString text = rowText(t, place);
        // The present row is marked with a tick but can still be chosen.
        if (it.key() == current)
            text += QString::fromUtf8(" \u2713");
        out << new SheetEntry(Spec{QString::number(it.key()), text, QString()}, nullptr);
    }
    out << new SheetEntry(Spec{QStringLiteral("new"), t.t(QStringLiteral("btn_new_row")), QStringLiteral("add")},
                          nullptr);
    return out;
}

} // namespace

// Called by actions after its sheet has closed, so the button is looked up again; it may be gone
// by now.
QCoro::Task<> ButtonsScreen::moveToRow(qint64 buttonId)
{
    const std::optional<RoomButton> b = m_state->button(buttonId);
    if (!b)
        co_return;
    QPointer<ButtonsScreen> self(this);
    const L10n t = L10n::of(this);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("moveRowDialog"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 18, 0, 12);
    col->setSpacing(0);
    QLabel* title = ui::dialogTitle(t.t(QStringLiteral("btn_move_row")), content);
    title->setContentsMargins(22, 0, 22, 10);
    col->addWidget(title);
    const QList<QWidget*> rows = moveRows(t, m_state->rows(), b->row);
    for (QWidget* row : rows)
        col->addWidget(row);
    content->setAccessibleName(t.t(QStringLiteral("btn_move_row")));
    ui::ModalFrame* frame = ui::ModalFrame::open(this, content, ui::ModalFrame::Kind::Dialog, 360);
    // As with the sheets, the entries can be tied to the frame once it is open, and not before.
    for (QWidget* row : rows)
        if (auto* entry = dynamic_cast<SheetEntry*>(row))
            ui::finishOnClick(entry, frame, [code = entry->spec().code] { return code; });
    const QString code = co_await codeOf(frame);
    if (!self || code.isEmpty())
        co_return;
    // A number for a new row is asked for after that choice has been made. The other codes were
    // written from row numbers in moveRows, so they convert back without loss.
    const qint64 target = code == QLatin1String("new") ? m_state->newRowNumber() : code.toLongLong();
    m_state->moveToRow(buttonId, target);
}

// full stands before cols here, while ButtonEditPage takes cols before full. The compiler would
// accept them swapped, since bool and integers convert into each other, so take care when changing
// a call.
QCoro::Task<> ButtonsScreen::edit(std::optional<RoomButton> button, qint64 group, bool full, qint64 cols)
{
    QPointer<ButtonsScreen> self(this);
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    // Built inside the navigator: the page takes its texts from the language
    // of the window it is built in.
    auto* page = new ButtonEditPage(m_app, std::move(button), group, cols, full, nav);
    const QVariant result = co_await nav->push(page);
    // The type is tested first because toBool would also make true of other values, such as a
    // number. The page ends with true after a save, so leaving it without one loads nothing.
    if (self && result.typeId() == QMetaType::Bool && result.toBool())
        co_await m_state->load();
}
