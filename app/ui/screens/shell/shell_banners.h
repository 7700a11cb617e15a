#pragma once
// The strip of banners above the home shell's sections, top to bottom: the
// plan's access (expired, or ending within 3 days), changed terms of service
// to accept, the lost connection while the hub connects again, and an
// available update. A hidden banner takes no height; the last three slide
// open and closed. Only the topmost element on show keeps the window's top
// safe-area inset: the first banner shown, else the sections below.
//
// The strip follows the session, the hub, the preferences and the
// self-updater itself, so the shell only places it.
#include "state/shell/shell_banners_state.h"
#include "ui/screens/shell/banner_surface.h"
#include "ui/widgets/animated_height.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class AppState;
class IconView;
class QLabel;
class QPushButton;
class Spinner;
class TextView;
class UpdateBanner;
class Updater;

namespace ui {
class BusyButton;
}

namespace shell {

// The plan's access: expired (danger) or ending soon (warning), with the
// way to the plan for users who may open it.
class AccessBanner final : public BannerSurface {
    Q_OBJECT
public:
    explicit AccessBanner(AppState& state, QWidget* parent = nullptr);

    // Shows what is decided, or hides without one.
    void present(const std::optional<shell_banners::Access>& access);
    const std::optional<shell_banners::Access>& access() const { return m_access; }

    QString text() const;
    QString glyph() const;
    QPushButton* renewButton() const { return m_renew; }

private:
    AppState& m_state;
    std::optional<shell_banners::Access> m_access;
    IconView* m_glyph;
    QLabel* m_text;
    QPushButton* m_renew;
};

} // namespace shell

// The service's changed terms, to read (outside the program) and accept.
class TermsBanner final : public ui::AnimatedHeight {
    Q_OBJECT
public:
    explicit TermsBanner(AppState& state, QWidget* parent = nullptr);

    // Shows the notice of the record, or closes without one.
    void refresh();
    void setTopInset(int inset);

    TermsAcceptance* state() const { return m_acceptance; }
    QString title() const;
    // The change as written by the service, or the hint when it wrote none.
    QString body() const;
    QPushButton* readButton() const { return m_read; }
    ui::BusyButton* acceptButton() const { return m_accept; }

private:
    AppState& m_state;
    TermsAcceptance* m_acceptance;
    BannerSurface* m_surface;
    IconView* m_glyph;
    QLabel* m_title;
    TextView* m_body;
    QPushButton* m_read;
    ui::BusyButton* m_accept;
    QString m_url;
};

namespace shell {

// The hub is connecting again: a quiet warning across the strip.
class ConnectionBanner final : public ui::AnimatedHeight {
    Q_OBJECT
public:
    explicit ConnectionBanner(QWidget* parent = nullptr);

    void setShown(bool shown);
    void retranslate();
    void setTopInset(int inset);
    QString text() const;

private:
    BannerSurface* m_surface;
    Spinner* m_spinner;
    QLabel* m_text;
};

class BannerStrip final : public QWidget {
    Q_OBJECT
public:
    // The element below the banners when none keeps the inset.
    static constexpr int kBelow = 4;

    explicit BannerStrip(AppState& state, QWidget* parent = nullptr);

    // The element under the strip, which keeps the top inset while no
    // banner shows.
    void setBelow(QWidget* below);
    // The window's top safe-area inset (none on a desktop window).
    void setTopInset(int inset);
    // Decides every banner again from the current values.
    void refresh();

    AccessBanner* access() const { return m_access; }
    TermsBanner* terms() const { return m_terms; }
    ConnectionBanner* connection() const { return m_connection; }
    UpdateBanner* update() const { return m_update; }
    // Which banners show, top to bottom.
    std::array<bool, 4> shown() const { return m_shown; }
    // The element that keeps the top inset: 0 to 3 a banner, kBelow the
    // element below.
    int insetOwner() const;

private:
    AppState& m_state;
    AccessBanner* m_access;
    TermsBanner* m_terms;
    ConnectionBanner* m_connection;
    UpdateBanner* m_update;
    QPointer<QWidget> m_below;
    int m_inset = 0;
    std::array<bool, 4> m_shown{};
};

} // namespace shell
