/*
 * Shows the updater's state as a strip with a message, two buttons and a progress line. Data runs
 * one way: a click only calls the updater, and its changed signal brings refresh, which rewrites
 * the texts, the visible parts and the open state together. The updater is held weakly, so the
 * banner outlives it without a dangling pointer.
 */
#include "ui/screens/shell/update_banner.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/shell/shell_banners_state.h"
#include "ui/screens/shell/banner_surface.h"
#include "ui/theme.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/text_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// A thin bar with rounded ends: the download's progress.
class UpdateProgressLine final : public QWidget {
public:
    explicit UpdateProgressLine(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("updateProgress"));
        setFixedHeight(3);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setValue(double value)
    {
        // Values outside the range are pinned, so 1.2 fills the line exactly and never paints past
        // its end.
        m_value = std::clamp(value, 0.0, 1.0);
        update();
    }
    double value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const ChatColors& cc = ThemeX::cc();
        QColor track = cc.onBrandSoft;
        track.setAlphaF(0.18f);
        p.setBrush(track);
        p.drawRoundedRect(QRectF(rect()), 2, 2);
        const double w = width() * m_value;
        // At zero only the track is drawn.
        if (w <= 0)
            return;
        // The measure grows from the start of the reading direction.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // At 200 pixels wide and a value of 0.25 the fill is 50 pixels: from 0 to 50 left to
        // right, from 150 to 200 right to left.
        const QRectF fill(rtl ? width() - w : 0, 0, w, height());
        p.setBrush(ThemeX::cs().primary);
        p.drawRoundedRect(fill, 2, 2);
    }

private:
    double m_value = 0;
};

UpdateBanner::UpdateBanner(Updater* updater, QWidget* parent) : ui::AnimatedHeight(parent), m_updater(updater)
{
    setObjectName(QStringLiteral("updateBanner"));
    // The order matters: wire and refresh both dereference the widgets that buildUi creates.
    buildUi();
    wire();
    refresh();
}

// Asks the global updater, so it needs no banner instance; isShown asks the one given to this
// banner, which may differ.
bool UpdateBanner::shown() { return Updater::I && Updater::I->visible(); }

bool UpdateBanner::isShown() const { return m_updater && m_updater->visible(); }

void UpdateBanner::buildUi()
{
    ui_.surface = new BannerSurface(QStringLiteral("brandSoft"), 1.0);
    auto* col = new QVBoxLayout(ui_.surface);
    col->setSpacing(0);
    ui_.surface->setPadding(16, 8, 8, 8);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    ui_.glyph = new IconView(QStringLiteral("system_update_alt"), 20, QStringLiteral("onBrandSoft"), ui_.surface);
    row->addWidget(ui_.glyph, 0, Qt::AlignVCenter);
    ui_.message = new TextView(QString(), ui_.surface);
    ui_.message->setObjectName(QStringLiteral("updateMessage"));
    ui_.message->setTextFont(theme::font(13, 600));
    ui_.message->setLineHeight(1.35);
    ui_.message->setRole(QStringLiteral("onBrandSoft"));
    row->addWidget(ui_.message, 1, Qt::AlignVCenter);
    ui_.later = new QPushButton(ui_.surface);
    ui_.later->setObjectName(QStringLiteral("updateLater"));
    theme::setKind(ui_.later, "text");
    ui_.later->setCursor(Qt::PointingHandCursor);
    row->addWidget(ui_.later, 0, Qt::AlignVCenter);
    ui_.install = new QPushButton(ui_.surface);
    ui_.install->setObjectName(QStringLiteral("updateNow"));
    ui_.install->setMinimumHeight(36);
    ui_.install->setCursor(Qt::PointingHandCursor);
    row->addWidget(ui_.install, 0, Qt::AlignVCenter);
    col->addLayout(row);

    // Under the row, 6 pixels apart, as far as the row's end padding.
    ui_.barBox = new QWidget(ui_.surface);
    auto* barCol = new QVBoxLayout(ui_.barBox);
    barCol->setContentsMargins(0, 6, 0, 0);
    ui_.bar = new UpdateProgressLine(ui_.barBox);
    barCol->addWidget(ui_.bar);
    col->addWidget(ui_.barBox);
    setContent(ui_.surface);
}

void UpdateBanner::wire()
{
    connect(ui_.later, &QPushButton::clicked, this, [this] {
        // The updater can be destroyed while the banner lives; the weak pointer is then null and
        // the click does nothing.
        if (m_updater)
            m_updater->later();
    });
    connect(ui_.install, &QPushButton::clicked, this, [this] {
        if (m_updater)
            async::spawn(m_updater->install(), QStringLiteral("update install"));
    });
    if (m_updater)
        connect(m_updater, &Updater::changed, this, &UpdateBanner::refresh);
}

void UpdateBanner::refresh()
{
    // Without an updater a default view stands in, so the steps below need no null checks of their
    // own.
    const shell_banners::UpdateView view =
        m_updater ? shell_banners::UpdateView::of(*m_updater) : shell_banners::UpdateView{};
    const L10nContext l(this);
    ui_.message->setText(shell_banners::updateText(L10n::of(this), view));
    ui_.later->setText(l.t(QStringLiteral("later")));
    ui_.install->setText(l.t(QStringLiteral("update_now")));
    // An installation on its way cannot be postponed or started again.
    ui_.later->setVisible(!view.installing);
    ui_.install->setVisible(!view.installing);
    // The line needs both a running installation and a known progress. While installing without a
    // figure, the buttons are gone and only the message remains.
    const bool measured = view.installing && view.progress.has_value();
    ui_.barBox->setVisible(measured);
    if (measured)
        ui_.bar->setValue(*view.progress);
    // Comes last, so texts and visible parts are already settled when the strip starts to open or
    // close.
    setOpen(view.visible);
}

void UpdateBanner::setTopInset(int inset) { ui_.surface->setTopInset(inset); }

QString UpdateBanner::message() const { return ui_.message->text(); }

std::optional<double> UpdateBanner::barValue() const
{
    // isHidden reads the box's own flag, whereas isVisible would also be false whenever a parent
    // is hidden. The value can thus be read before the window is on screen.
    if (ui_.barBox->isHidden())
        return std::nullopt;
    return ui_.bar->value();
}
