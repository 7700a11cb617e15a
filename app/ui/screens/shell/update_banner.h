#pragma once
// The strip that offers a new release of the program and follows its
// installation, above the home shell's sections and across the top of the
// sign-in screen. It keeps nothing of its own: it shows what the
// self-updater holds ("later" postpones, "update now" installs) and slides
// open and closed with the updater's visibility.
#include "core/updater.h"
#include "ui/widgets/animated_height.h"

#include <QPointer>

#include <optional>

class BannerSurface;
class IconView;
class QPushButton;
class TextView;
class UpdateProgressLine;

class UpdateBanner final : public ui::AnimatedHeight {
    Q_OBJECT
public:
    // Without an updater (none started) the banner never shows.
    explicit UpdateBanner(Updater* updater = Updater::I, QWidget* parent = nullptr);

    // Whether the running program's updater has the banner on show.
    static bool shown();
    // Whether this banner's updater has it on show.
    bool isShown() const;

    // Rewrites the banner from the updater (also after a change of language).
    void refresh();
    void setTopInset(int inset);

    QString message() const;
    QPushButton* laterButton() const { return ui_.later; }
    QPushButton* installButton() const { return ui_.install; }
    // The installation's measure as the bar shows it; none while no bar shows.
    std::optional<double> barValue() const;

private:
    struct Ui {
        BannerSurface* surface = nullptr;
        IconView* glyph = nullptr;
        TextView* message = nullptr;
        QPushButton* later = nullptr;
        QPushButton* install = nullptr;
        QWidget* barBox = nullptr; // the bar and the gap above it
        UpdateProgressLine* bar = nullptr;
    };
    void buildUi();
    void wire();

    QPointer<Updater> m_updater;
    Ui ui_;
};
