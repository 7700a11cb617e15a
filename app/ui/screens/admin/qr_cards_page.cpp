/*
 * Shows QR codes in two places: a dialog with one room's code and link, and a page where a
 * printable card template is chosen and downloaded. Both are views of a state object that loads
 * the data, and both redraw on its changed signal. On the page, redraw picks the loading, failure
 * or content view, and rebuildTiles makes new tiles only when the catalogue or language has
 * changed. Each tile gets its picture from the shared QrPreviewCache, at once or later by signal.
 * Choices go back to the state, which answers with another redraw. The square, the tiles and the
 * grid do their own geometry, so their size and paint calculations have to agree.
 */
#include "ui/screens/admin/qr_cards_page.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/admin/qr_cards_state.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/screens/admin/rooms_manage_screen.h"
#include "ui/theme.h"
#include "ui/widgets/choice_field.h"
#include "ui/widgets/common.h"
#include "ui/widgets/copy_button.h"
#include "ui/widgets/edit_page.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/spinner.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// --- the square of a room's code --------------------------------------------

QrSquare::QrSquare(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("qrSquare"));
    setFixedSize(kSide, kSide);
    // The square has a fixed size, so the spinner is centred once by hand and needs no resize
    // handling.
    m_spinner = new Spinner(24, 2.0, this);
    m_spinner->move((kSide - 24) / 2, (kSide - 24) / 2);
}

// A failure text set earlier may stay, because paintEvent draws the image first and returns.
void QrSquare::setImage(const QImage& image)
{
    m_image = image;
    m_spinner->hide();
    update();
}

// Replaces the spinner by a text, which is painted only while there is no image.
void QrSquare::setFailure(const QString& text)
{
    m_failure = text;
    m_spinner->hide();
    update();
}

// Gives the largest whole factor at which the image fits inside the margins. With 240 pixels of
// room, an image 70 wide and high gets 3 and is drawn at 210. An image larger than the room gets 0
// by integer division, and the empty test keeps that division from dividing by zero.
int QrSquare::scaleFor(QSize image)
{
    const int room = kSide - 2 * kMargin;
    if (image.isEmpty())
        return 0;
    return std::min(room / image.width(), room / image.height());
}

// Smoothing is needed only when the image is too large for a whole factor and has to be shrunk. At
// whole factors it would blur the edges of the code.
bool QrSquare::smooth() const { return !m_image.isNull() && scaleFor(m_image.size()) == 0; }

QRect QrSquare::imageRect() const
{
    if (m_image.isNull())
        return {};
    const int room = kSide - 2 * kMargin;
    const int scale = scaleFor(m_image.size());
    // At a whole factor every module of the code grows by the same number of pixels. The other
    // branch fits an oversized image into the room and keeps its proportions.
    QSize size = scale > 0 ? m_image.size() * scale : m_image.size().scaled(room, room, Qt::KeepAspectRatio);
    return QRect(QPoint((kSide - size.width()) / 2, (kSide - size.height()) / 2), size);
}

void QrSquare::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The code is read on white in both brightnesses.
    p.setPen(QPen(ThemeX::cc().hairline, 1));
    p.setBrush(Qt::white);
    // Moved in by half a pixel so that the one-pixel outline lies inside the widget and is not cut
    // at its edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (!m_image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth());
        p.drawImage(imageRect(), m_image);
        return;
    }
    if (!m_failure.isEmpty()) {
        // A fixed grey instead of a theme colour: the square is white in the dark theme too, where
        // a theme's light text would be hard to read.
        p.setPen(QColor(0x5B, 0x60, 0x70));
        p.setFont(theme::font(13));
        p.drawText(rect().adjusted(18, 18, -18, -18), Qt::AlignCenter | Qt::TextWordWrap, m_failure);
    }
}

// --- a room's dialog ---------------------------------------------------------

RoomQrDialog::RoomQrDialog(AppState& app, models::ManagedRoom room, QWidget* parent)
    : QWidget(parent), m_state(new RoomQrState(app, std::move(room), this))
{
    // The dialog shows the link and the copy button at once, as both come from the state without a
    // download. The code itself follows when load has brought the picture.
    setObjectName(QStringLiteral("roomQrDialog"));
    // Language and formats are looked up through the parent when there is one, since this widget
    // is still being built.
    const format::Context fc = format::contextOf(parent ? parent : this);
    QVBoxLayout* col = ui::dialogColumn(this, 0);
    col->addWidget(ui::dialogTitle(format::roomOf(fc, m_state->room().title), this));
    col->addSpacing(16);
    auto* column = new QWidget(this);
    column->setFixedWidth(320);
    auto* inner = new QVBoxLayout(column);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    m_square = new QrSquare(column);
    inner->addWidget(m_square, 0, Qt::AlignHCenter);
    m_link = new QLabel(m_state->guestLink(), column);
    m_link->setObjectName(QStringLiteral("roomGuestLink"));
    m_link->setTextFormat(Qt::PlainText);
    // The link can be selected by mouse and keyboard, as another way to copy it beside the button.
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_link->setAlignment(Qt::AlignCenter);
    m_link->setWordWrap(true);
    m_link->setFont(theme::font(12.5));
    theme::setColorRole(m_link, "textMuted");
    inner->addWidget(m_link);
    // Centred by stretches: an aligned column is asked its height at the
    // dialog's whole width, and the link, wrapping at the column's, lost a line.
    auto* centre = new QHBoxLayout();
    centre->addStretch(1);
    centre->addWidget(column);
    centre->addStretch(1);
    col->addLayout(centre);
    col->addSpacing(20);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    m_copy = new CopyButton(m_state->guestLink(), fc.t(QStringLiteral("copy_link")), this);
    m_copy->setObjectName(QStringLiteral("copyLink"));
    actions->addWidget(m_copy);
    actions->addStretch(1);
    m_save = new QPushButton(fc.t(QStringLiteral("save_file")), this);
    m_save->setObjectName(QStringLiteral("qrSave"));
    theme::setKind(m_save, "text");
    // Hidden until redraw has decoded a picture, so there is no offer to save a file that is not
    // there.
    m_save->hide();
    actions->addWidget(m_save);
    m_done = new QPushButton(fc.t(QStringLiteral("done")), this);
    m_done->setObjectName(QStringLiteral("qrDone"));
    m_done->setDefault(true);
    actions->addWidget(m_done);
    col->addLayout(actions);
    setAccessibleName(format::roomOf(fc, m_state->room().title));

    // Connected before the load is spawned at the end, so a change reported early in the load
    // still reaches redraw.
    connect(m_state, &RoomQrState::changed, this, &RoomQrDialog::redraw);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_state->png())
            return;
        // Saves the bytes as they were received, not the scaled drawing on screen. Room "12" is
        // offered as "QR-12.png".
        async::spawn(rooms_manage_screen::saveBytes(this, QStringLiteral("QR-") + m_state->room().room
                                                              + QStringLiteral(".png"),
                                                    *m_state->png()),
                     QStringLiteral("room qr save"));
    });
    async::spawn(m_state->load(), QStringLiteral("room qr"));
}

// The picture comes before the error: once there are bytes, an error in the state is not shown.
// With neither, the spinner keeps turning.
void RoomQrDialog::redraw()
{
    if (const auto& png = m_state->png()) {
        QImage image;
        if (image.loadFromData(*png)) {
            m_square->setImage(image);
            m_save->show();
            return;
        }
        // Bytes that are no readable image count as a bad answer. The save button is not shown in
        // this branch.
        m_square->setFailure(L10n::of(this).t(QStringLiteral("err_bad_response")));
        return;
    }
    if (m_state->error())
        m_square->setFailure(common::errorText(this, m_state->error()));
}

namespace qr_cards_page {

// Opens the dialog in a modal frame and finishes when the frame does. The result carries nothing
// the caller needs, so it is awaited and dropped.
QCoro::Task<> showRoomQr(QWidget* context, AppState& app, models::ManagedRoom room)
{
    auto* content = new RoomQrDialog(app, std::move(room), context);
    ui::ModalFrame* frame = ui::ModalFrame::open(context, content, ui::ModalFrame::Kind::Dialog, 400);
    ui::finishOnClick(content->doneButton(), frame);
    // Focus goes to the closing button, so the dialog can be dismissed from the keyboard straight
    // away.
    content->doneButton()->setFocus(Qt::OtherFocusReason);
    const ui::Completion<QVariant> result = frame->result();
    co_await result;
}

} // namespace qr_cards_page

// --- a template's tile ---------------------------------------------------------

QrTemplateTile::QrTemplateTile(AppState& app, QString key, QString templateId, QString name, QString lang,
                               QString version, std::optional<QString> badge, bool chosen, QWidget* parent)
    : ui::AskingButton(Face::Selects, parent), m_identity(templateId + QLatin1Char('_') + lang), m_key(std::move(key)),
      m_name(std::move(name)), m_badge(std::move(badge))
{
    // The tile is checkable so that its chosen state is also known to accessibility tools. The
    // mark follows the state through setChosen.
    setCheckable(true);
    setChecked(chosen);
    setObjectName(QStringLiteral("qrTemplateTile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(m_name);
    if (m_badge)
        setAccessibleDescription(*m_badge);
    m_spinner = new Spinner(18, 2.0, this);
    QrPreviewCache& cache = QrPreviewCache::of(app);
    // With a cached preview the tile is complete at once and returns before connecting to the
    // cache. Cached bytes that can't be decoded show the broken picture in place of the spinner.
    if (const std::optional<QByteArray> cached = cache.cached(m_key)) {
        m_preview = decode(*cached);
        m_failed = m_preview.isNull();
        m_spinner->hide();
        return;
    }
    // A preview that comes after the tile is gone still fills the cache.
    connect(&cache, &QrPreviewCache::arrived, this, [this](const QString& key, const QByteArray& image) {
        // The cache is shared and its signal carries the key of whichever preview came in, so each
        // tile picks out its own. A tile that has its preview ignores further ones.
        if (key != m_key || hasPreview())
            return;
        m_preview = decode(image);
        // Set from the result both ways: an unreadable picture marks a failure, and a good one
        // that comes after a failure clears it.
        m_failed = m_preview.isNull();
        m_spinner->hide();
        update();
    });
    connect(&cache, &QrPreviewCache::failedFor, this, [this](const QString& key) {
        // A failure reported after the preview has arrived must not replace the picture.
        if (key != m_key || hasPreview())
            return;
        m_failed = true;
        m_spinner->hide();
        update();
    });
    // Asked for after both connections are made, so even an answer given during the call would be
    // heard.
    cache.fetch(m_key, templateId, lang, version);
}

// Turns a preview's bytes into an image no wider than kDecodeWidth, and gives a null image when
// they can't be read. If the format doesn't tell its size beforehand, the image is read at full
// size.
QImage QrTemplateTile::decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The scaled size is set before reading, so the reader delivers the small image directly. With
    // a limit of 400, a picture of 1000 by 1500 becomes 400 by 600. The lower bound of 1 keeps a
    // very flat picture from getting a height of zero.
    if (size.isValid() && size.width() > kDecodeWidth)
        reader.setScaledSize(QSize(kDecodeWidth, std::max(1, int(std::lround(double(size.height()) * kDecodeWidth
                                                                            / size.width())))));
    return reader.read();
}

// Follows the state's choice. This does not feed back into it, since the page listens to clicked,
// which setChecked does not emit.
void QrTemplateTile::setChosen(bool chosen)
{
    if (chosen == isChecked())
        return;
    setChecked(chosen);
    update();
}

// The preview takes what the text lines leave. In a tile of 200 by 300 with a name 16 high and a
// badge 14 high, the part below is 8 + 16 + 2 + 14 + 8 = 48, so the preview is 184 by 244. Fonts
// and gaps must match those in paintEvent, or the text would run over the picture or out of the
// tile.
QRect QrTemplateTile::previewRect() const
{
    const QFontMetrics name(theme::font(12.5, 600));
    const int below = 8 + name.height() + (m_badge ? 2 + QFontMetrics(theme::font(11)).height() : 0) + 8;
    return QRect(8, 8, width() - 16, std::max(0, height() - 8 - below));
}

void QrTemplateTile::resizeEvent(QResizeEvent* event)
{
    ui::AskingButton::resizeEvent(event);
    const QRect area = previewRect();
    // The spinner is 18 wide, so half of that is taken off to centre it on the preview.
    m_spinner->move(area.center().x() - 9, area.center().y() - 9);
}

void QrTemplateTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChatColors& cc = ThemeX::cc();
    const QColor primary = ThemeX::cs().primary;
    const bool chosen = isChecked();
    const double stroke = chosen ? 2.5 : 1.0;
    // The pen draws half its width to either side of the line. Moving in by half the stroke, 1.25
    // for a chosen tile, keeps the outline whole inside the widget.
    const QRectF card = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    p.setPen(QPen(chosen ? primary : cc.hairline, stroke));
    // Keyboard focus gets the same fill as the pointer, so the tile's place is visible without a
    // mouse.
    p.setBrush(underMouse() || hasFocus() ? cc.subtleFill : cc.cardBg);
    p.drawRoundedRect(card, 12, 12);

    const QRect area = previewRect();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(area), 8, 8);
    // The clip rounds the preview's corners. It is undone by the restore below; without that the
    // name and the badge, which lie outside the area, would not be drawn.
    p.save();
    p.setClipPath(clip);
    if (!m_preview.isNull()) {
        // Scaled to cover the area, centred.
        const QSize cover = m_preview.size().scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // The side that is too long is cut off equally at both ends. A preview of 200 by 300 in an
        // area of 184 by 244 is scaled to 184 by 276, which loses 16 at the top and 16 at the
        // bottom.
        const QRect target(area.center() - QPoint(cover.width() / 2, cover.height() / 2), cover);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_preview);
    } else {
        // The plain fill stands behind the spinner while the preview is awaited, and behind the
        // broken picture after a failure.
        p.fillRect(area, cc.subtleFill);
        if (m_failed)
            icons::paint(p, QStringLiteral("broken_image"), cc.textMuted,
                         QRectF(area.center().x() - 14, area.center().y() - 14, 28, 28));
    }
    p.restore();

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // QRect's bottom is its last row, one less than top plus height, so 1 is added before the gap
    // of 8 that previewRect counted.
    int y = area.bottom() + 1 + 8;
    const QFont nameFont = theme::font(12.5, 600);
    const QFontMetrics nm(nameFont);
    // A chosen tile gives up 16 for the tick and 4 for the gap beside it, so a long name is
    // shortened before it reaches the tick.
    const int check = chosen ? 16 + 4 : 0;
    QRect nameRect(10, y, width() - 20 - check, nm.height());
    // Right to left, the tick stands at the left edge and the name starts after it.
    if (rtl)
        nameRect.moveLeft(10 + check);
    p.setFont(nameFont);
    p.setPen(cc.textStrong);
    p.drawText(nameRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               nm.elidedText(m_name, Qt::ElideRight, nameRect.width()));
    if (chosen) {
        const QRectF tick(rtl ? 10 : width() - 10 - 16, y + (nm.height() - 16) / 2.0, 16, 16);
        icons::paint(p, QStringLiteral("check_circle"), primary, tick);
    }
    if (m_badge) {
        // The second line exists only with a badge, under the same condition that reserved its
        // height in previewRect.
        y += nm.height() + 2;
        const QFont badgeFont = theme::font(11);
        const QFontMetrics bm(badgeFont);
        p.setFont(badgeFont);
        p.setPen(primary);
        const QRect badgeRect(10, y, width() - 20, bm.height());
        p.drawText(badgeRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   bm.elidedText(*m_badge, Qt::ElideRight, badgeRect.width()));
    }
}

// --- the grid --------------------------------------------------------------------

QrTemplateGrid::QrTemplateGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("qrTemplateGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The grid's height follows from its width, and this flag makes a layout ask heightForWidth
    // for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// One column for each full 170 pixels, but at least 2 and at most 6: a width of 300 gives 2, 600
// gives 3, and 1180 gives 6.
int QrTemplateGrid::columnsFor(int width) { return std::clamp(width / 170, 2, 6); }

// Must use the same arithmetic as place(), or the last row would be cut off or leave a gap below
// it. An empty grid has no height, which also avoids a negative spacing.
int QrTemplateGrid::heightForWidth(int width) const
{
    const int n = int(m_tiles.size());
    if (n == 0)
        return 0;
    const int cols = columnsFor(width);
    // Division rounded up, so a row that is only partly filled counts: 7 tiles in 3 columns make 3
    // rows.
    const int rows = (n + cols - 1) / cols;
    const double cellWidth = double(width - (cols - 1) * kSpacing) / cols;
    const int cellHeight = int(std::lround(cellWidth / kCellRatio));
    return rows * cellHeight + (rows - 1) * kSpacing;
}

QSize QrTemplateGrid::sizeHint() const { return {600, heightForWidth(600)}; }

// Takes over the new tiles and drops the old ones. deleteLater lets an old tile finish an event it
// may still be handling.
void QrTemplateGrid::setTiles(const QList<QrTemplateTile*>& tiles)
{
    for (const QPointer<QrTemplateTile>& old : m_tiles)
        if (old)
            old->deleteLater();
    m_tiles.clear();
    for (QrTemplateTile* tile : tiles) {
        tile->setParent(this);
        // Needed because Qt keeps a child hidden when it is given to a parent that is already
        // visible.
        tile->show();
        m_tiles.append(tile);
    }
    // The number of tiles changes the height, so the layout is told to ask again. place() follows
    // directly because no resize event comes if the size turns out the same.
    updateGeometry();
    place();
}

void QrTemplateGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void QrTemplateGrid::place()
{
    const int cols = columnsFor(width());
    const double cellWidth = double(width() - (cols - 1) * kSpacing) / cols;
    const int cellHeight = int(std::lround(cellWidth / kCellRatio));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int i = 0;
    for (const QPointer<QrTemplateTile>& tile : m_tiles) {
        // A tile that has been destroyed is skipped without counting, so the ones after it close
        // up.
        if (!tile)
            continue;
        const int col = i % cols;
        const int row = i / cols;
        // Both edges are rounded from the exact position, so rounding errors don't add up along
        // the row. With a width of 600, 3 columns and a spacing of 10, the tiles are 193, 194 and
        // 193 wide and the last one ends at exactly 600.
        const int x0 = int(std::lround(col * (cellWidth + kSpacing)));
        const int x1 = int(std::lround(col * (cellWidth + kSpacing) + cellWidth));
        // Right to left, the row is mirrored: the right edge of a cell becomes its distance from
        // the other side.
        const int x = rtl ? width() - x1 : x0;
        tile->setGeometry(x, row * (cellHeight + kSpacing), x1 - x0, cellHeight);
        ++i;
    }
}

// --- the page ----------------------------------------------------------------------

QrCardsPage::QrCardsPage(AppState& app, QWidget* parent)
    : ui::Page(parent), m_app(app), m_state(new QrCardsState(app, this))
{
    // The order matters: wire and redraw need the widgets, and redraw shows the loading view
    // before the load has reported anything.
    buildUi();
    wire();
    redraw();
    async::spawn(m_state->load(), QStringLiteral("qr catalogue"));
}

// Builds three views in one stack: loading, failure and content. Their texts that depend on the
// catalogue, the language field and the tiles are left empty here and filled by redraw.
void QrCardsPage::buildUi()
{
    setObjectName(QStringLiteral("qrCardsPage"));
    setAutoFillBackground(true);
    const L10n t = L10n::of(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    ui_.appBar = new AppBar(t.t(QStringLiteral("qr_cards")), this);
    showBackInNavigator(this, ui_.appBar);
    col->addWidget(ui_.appBar);
    auto* bodyHost = new QWidget(this);
    ui_.body = new QStackedLayout(bodyHost);
    col->addWidget(bodyHost, 1);

    ui_.loading = new QWidget();
    auto* lv = new QVBoxLayout(ui_.loading);
    lv->addStretch(1);
    lv->addWidget(new Spinner(32, 2.0, ui_.loading), 0, Qt::AlignHCenter);
    lv->addStretch(1);
    ui_.body->addWidget(ui_.loading);

    // The retry handler belongs to the failure view, so it holds the state by a guarded pointer
    // and does nothing once the state has gone.
    QPointer<QrCardsState> state(m_state);
    ui_.failure = new EmptyState(loadFailedIcon(), t.t(QStringLiteral("load_failed")), std::nullopt,
                                 EmptyState::retryButton(m_state, [state] {
                                     if (state)
                                         async::spawn(state->load(), QStringLiteral("qr catalogue"));
                                 }));
    ui_.body->addWidget(ui_.failure);

    ui_.content = new QWidget();
    auto* contentCol = new QVBoxLayout(ui_.content);
    contentCol->setContentsMargins(0, 0, 0, 0);
    contentCol->setSpacing(0);
    auto* scroll = new QScrollArea(ui_.content);
    scroll->setObjectName(QStringLiteral("qrCardsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* host = new QWidget();
    auto* hostRow = new QHBoxLayout(host);
    hostRow->setContentsMargins(16, 16, 16, 16);
    auto* column = new QWidget(host);
    // On a wide window the column stops growing here, which suits the grid's limit of 6 tiles in a
    // row.
    column->setMaximumWidth(1180);
    auto* c = new QVBoxLayout(column);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(12);
    ui_.rooms = new QLabel(column);
    ui_.rooms->setObjectName(QStringLiteral("qrCardsRooms"));
    ui_.rooms->setTextFormat(Qt::PlainText);
    theme::setTextStyle(ui_.rooms, ThemeX::tt().titleMedium);
    theme::setColorRole(ui_.rooms, "textStrong");
    c->addWidget(ui_.rooms);
    ui_.note = new QLabel(t.t(QStringLiteral("qr_cards_note")), column);
    ui_.note->setTextFormat(Qt::PlainText);
    ui_.note->setWordWrap(true);
    ui_.note->setFont(theme::font(13));
    theme::setColorRole(ui_.note, "textMuted");
    c->addWidget(ui_.note);
    // An empty place for the language field, which can't be made before the catalogue has brought
    // the languages.
    ui_.languageHost = new QVBoxLayout();
    ui_.languageHost->setContentsMargins(0, 0, 0, 0);
    c->addLayout(ui_.languageHost);
    ui_.grid = new QrTemplateGrid(column);
    c->addWidget(ui_.grid);

    // The printing tips, folded away until asked for.
    auto* tipsToggle = new QToolButton(column);
    tipsToggle->setObjectName(QStringLiteral("qrTipsToggle"));
    tipsToggle->setText(t.t(QStringLiteral("qr_print_tips")));
    tipsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tipsToggle->setCheckable(true);
    tipsToggle->setIcon(icons::icon(QStringLiteral("expand_more"), ThemeX::cc().textBody, 20));
    tipsToggle->setFont(theme::font(14, 600));
    c->addWidget(tipsToggle, 0, Qt::AlignLeading);
    QStringList tips;
    // The texts are numbered from 1 to kTipCount, so raising that constant needs a qr_tip text for
    // the new number.
    for (int i = 1; i <= kTipCount; ++i)
        tips << QString::fromUtf8("\u2022 ") + t.t(QStringLiteral("qr_tip_%1").arg(i));
    auto* tipsBody = new QLabel(tips.join(QLatin1Char('\n')), column);
    tipsBody->setObjectName(QStringLiteral("qrTips"));
    tipsBody->setTextFormat(Qt::PlainText);
    tipsBody->setWordWrap(true);
    tipsBody->setFont(theme::font(13.5));
    theme::setColorRole(tipsBody, "textBody");
    tipsBody->setContentsMargins(8, 0, 8, 0);
    tipsBody->hide();
    c->addWidget(tipsBody);
    connect(tipsToggle, &QToolButton::toggled, tipsBody, [tipsBody, tipsToggle](bool open) {
        tipsBody->setVisible(open);
        tipsToggle->setIcon(icons::icon(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                        ThemeX::cc().textBody, 20));
    });
    c->addStretch(1);
    hostRow->addWidget(column, 1);
    scroll->setWidget(host);
    contentCol->addWidget(scroll, 1);

    ui_.bar = new QWidget(ui_.content);
    ui_.bar->setObjectName(QStringLiteral("qrCardsBar"));
    auto* bar = new QVBoxLayout(ui_.bar);
    bar->setContentsMargins(16, 10, 16, 14);
    bar->setSpacing(8);
    ui_.status = new QLabel(ui_.bar);
    ui_.status->setObjectName(QStringLiteral("qrStatus"));
    ui_.status->setTextFormat(Qt::PlainText);
    ui_.status->setAlignment(Qt::AlignCenter);
    ui_.status->setFont(theme::font(13.5));
    theme::setColorRole(ui_.status, "textBody");
    // Status and progress begin hidden, and redraw shows them once a download has something to
    // tell.
    ui_.status->hide();
    bar->addWidget(ui_.status);
    // Named by the status line above it, busy, with nothing to set.
    ui_.progress = new QProgressBar(ui_.bar);
    ui_.progress->setRange(0, 0);
    ui_.progress->setTextVisible(false);
    ui_.progress->setFixedHeight(2);
    ui_.progress->hide();
    bar->addWidget(ui_.progress);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    ui_.raw = new QPushButton(t.t(QStringLiteral("qr_raw")), ui_.bar);
    ui_.raw->setObjectName(QStringLiteral("qrRaw"));
    theme::setKind(ui_.raw, "outlined");
    ui_.download = new QPushButton(icons::icon(QStringLiteral("download"), ThemeX::cs().onPrimary, 20),
                                   t.t(QStringLiteral("qr_download_cards")), ui_.bar);
    ui_.download->setObjectName(QStringLiteral("qrDownload"));
    buttons->addWidget(ui_.raw, 1);
    buttons->addWidget(ui_.download, 2);
    bar->addLayout(buttons);
    contentCol->addWidget(ui_.bar);
    ui_.body->addWidget(ui_.content);
}

void QrCardsPage::wire()
{
    connect(m_state, &QrCardsState::changed, this, &QrCardsPage::redraw);
    // The state makes the file but has no widget to open a save dialog from, so the page lends it
    // this function. The state is the page's child and does not outlive the page it captures.
    m_state->setSaver([this](QString name, QString filePath) {
        return rooms_manage_screen::saveFile(this, std::move(name), std::move(filePath));
    });
    // "raw" goes where the other button passes the chosen template, so both downloads run through
    // the same make(). The choice is read at the click.
    connect(ui_.raw, &QPushButton::clicked, m_state,
            [this] { async::spawn(m_state->make(QStringLiteral("raw")), QStringLiteral("qr cards")); });
    connect(ui_.download, &QPushButton::clicked, m_state,
            [this] { async::spawn(m_state->make(m_state->chosen()), QStringLiteral("qr cards")); });
}

QWidget* QrCardsPage::currentView() const { return ui_.body->currentWidget(); }

// Brings the whole page in line with the state and can be called at any time after buildUi. An
// error matters for the view only while there is no catalogue; later the content stays in place.
void QrCardsPage::redraw()
{
    const QrCardsState& s = *m_state;
    const L10n t = L10n::of(this);
    if (!s.hasCatalogue()) {
        ui_.body->setCurrentWidget(s.error() ? static_cast<QWidget*>(ui_.failure) : ui_.loading);
        return;
    }
    ui_.body->setCurrentWidget(ui_.content);
    ui_.rooms->setText(t.t(QStringLiteral("qr_cards_rooms"), {{QStringLiteral("n"), s.rooms()}}));
    // The field's choices are the catalogue's: made anew with each catalogue.
    if (m_languageFor != s.catalogueSerial()) {
        // Remembering the serial keeps the field through ordinary changes, such as progress during
        // a download, when replacing it would close or unfocus it under the user.
        m_languageFor = s.catalogueSerial();
        ChoiceField::Items items;
        for (const auto& [code, label] : s.languages())
            items.emplace_back(code, label);
        QPointer<QrCardsState> state(m_state);
        auto* field = new ChoiceField(t.t(QStringLiteral("qr_language")), std::nullopt, s.lang(), items,
                                      [state](QString code) {
                                          if (state)
                                              state->setLang(code);
                                      });
        field->setObjectName(QStringLiteral("qrLanguage"));
        field->setMaximumWidth(360);
        // On the first catalogue there is no old field to remove. Later the old one is deleted
        // with a delay, as this redraw may have been started from its own signal.
        if (ui_.language) {
            ui_.languageHost->removeWidget(ui_.language);
            ui_.language->deleteLater();
        }
        ui_.language = field;
        ui_.languageHost->addWidget(field);
    }
    // Done on each redraw, so the field also follows a language changed in the state while the
    // catalogue stays the same.
    ui_.language->setValue(s.lang());
    rebuildTiles();

    QString status;
    // Leaves the text empty when there is nothing to report, and the label is hidden for an empty
    // text. The progress text takes both counts, for example 3 done of 12.
    switch (s.status()) {
    case QrCardsState::Status::None:
        break;
    case QrCardsState::Status::Preparing:
        status = t.t(QStringLiteral("qr_preparing"));
        break;
    case QrCardsState::Status::Progress:
        status = t.t(QStringLiteral("qr_progress"), {{QStringLiteral("done"), s.done()}, {QStringLiteral("total"), s.total()}});
        break;
    case QrCardsState::Status::Ready:
        status = t.t(QStringLiteral("qr_ready"));
        break;
    case QrCardsState::Status::Failed:
        status = t.t(QStringLiteral("qr_failed"));
        break;
    }
    ui_.status->setText(status);
    ui_.status->setVisible(!status.isEmpty());
    ui_.progress->setAccessibleName(status);
    // The bar and the buttons follow busy() and not the status text, so a finished or failed
    // message can stay on show with both buttons ready again. While busy, neither button can start
    // a second download.
    ui_.progress->setVisible(s.busy());
    ui_.raw->setEnabled(!s.busy());
    ui_.download->setEnabled(!s.busy());
}

void QrCardsPage::rebuildTiles()
{
    const QrCardsState& s = *m_state;
    // A tile stands for a template in one card language: a new language (or
    // catalogue) replaces every tile, and with it the previews it shows.
    const QString shape = QStringLiteral("%1|%2").arg(s.catalogueSerial()).arg(s.lang());
    // Nothing but the choice can have changed, so the tiles stay and only their marks are updated.
    // They were added in the order of the templates, so equal positions belong together; both
    // sizes are checked before indexing.
    if (shape == m_tilesFor) {
        for (std::size_t i = 0; i < s.templates().size() && i < std::size_t(ui_.grid->tiles().size()); ++i)
            if (QrTemplateTile* tile = ui_.grid->tiles()[qsizetype(i)])
                tile->setChosen(s.isChosen(s.templates()[i]));
        return;
    }
    m_tilesFor = shape;
    const L10n t = L10n::of(this);
    QList<QrTemplateTile*> tiles;
    for (const QrCardsState::Template& tmpl : s.templates()) {
        // A template can have both marks but the tile has one line for them, so the theme comes
        // before the photo. With neither there is no badge line at all.
        std::optional<QString> badge;
        if (tmpl.theme)
            badge = t.t(QStringLiteral("qr_as_guest_page"));
        else if (tmpl.photo)
            badge = t.t(QStringLiteral("qr_with_photo"));
        // The tile takes its preview key and version from the state as they are now; it is never
        // switched to another language later, only replaced.
        auto* tile = new QrTemplateTile(m_app, s.previewKey(tmpl), tmpl.id, tmpl.name, s.lang(), s.version(), badge,
                                        s.isChosen(tmpl));
        QPointer<QrCardsState> state(m_state);
        // The template is copied, since the state's list may be replaced while the tile is still
        // there. The click goes only to the state, and the tile's mark changes when redraw comes
        // back.
        connect(tile, &QAbstractButton::clicked, m_state, [state, tmpl] {
            if (state)
                state->choose(tmpl);
        });
        tiles.append(tile);
    }
    // The grid becomes the tiles' parent here. Until then they have none, so nothing may return
    // between making them and this call.
    ui_.grid->setTiles(tiles);
}
