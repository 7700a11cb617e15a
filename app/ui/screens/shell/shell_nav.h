#pragma once
// The home shell's two navigation controls: the rail on the leading side of
// wide windows and the bar under the sections of narrow ones, with the
// "more" sheet the bar opens when there are too many sections. Both are
// views over what the shell hands them (the sections, the current one and
// how to select one) plus the session's unread counters, which they follow
// themselves so that a counter change repaints them and nothing else of the
// shell.
#include "models/account.h"
#include "ui/widgets/asking_button.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class AppState;
class QVBoxLayout;
class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

namespace shell {

// One navigation entry: a section key (or "more"), the glyph when not
// selected, the glyph when selected, and the label in the current language.
struct NavItem {
    QString key;
    QString icon;
    QString selectedIcon;
    QString label;

    friend bool operator==(const NavItem&, const NavItem&) = default;
};

using SelectFn = std::function<void(const QString& key)>;

// The count a section's badge shows: chats, requests and orders have one.
qint64 badge(const QString& key, const models::Counts& counts);
// The badge's text: none below 1, the number up to 99, else "99+" (capped)
// or the number in full (not capped).
QString badgeText(qint64 count, bool capped = true);

// What the rail's buttons and the bar's items share: the entry they show,
// its badge count, and the fade of their colours when their state changes.
// The selection is the shell's to change, never the click's (nor a screen
// reader's, whose action is the click).
class NavButton : public ui::AskingButton {
    Q_OBJECT
public:
    void setCount(qint64 count);
    const NavItem& item() const { return m_item; }
    bool isSelected() const { return isChecked(); }
    qint64 count() const { return m_count; }
    QString badgeLabel() const { return badgeText(m_count); }

protected:
    explicit NavButton(QWidget* parent);
    bool event(QEvent* event) override;
    // Starts the colour change over (at once without animations).
    void restartFade();

    NavItem m_item;
    qint64 m_count = 0;
    double m_t = 1.0; // progress of the colour change, 0..1

private:
    QVariantAnimation* m_anim;
};

// The rail's square button: the glyph on a rounded square, coloured by its
// selected and hovered state, with a count badge at the glyph's top corner.
class RailButton final : public NavButton {
    Q_OBJECT
public:
    RailButton(NavItem item, QWidget* parent = nullptr);

    void setItem(const NavItem& item);
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    // Where the badge is drawn (empty without one), in the button's coordinates.
    QRectF badgeRect() const;

    QSize sizeHint() const override { return {44, 50}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animateTo(int state);
    bool m_hovered = false;
    // Colours blend from the previous state to the current one.
    int m_from = 0;
    int m_to = 0;
};

// The rail: 68 pixels wide on the navigation background with a hairline on
// its trailing edge; the logo, the sections' buttons (scrolling when they do
// not fit), the settings button and, at the foot, the account button.
class NavRail final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 68;

    NavRail(AppState& state, QWidget* parent = nullptr);

    void setItems(const QList<NavItem>& items, const QString& current, SelectFn select);
    // The account button at the foot (the rail takes ownership).
    void setAccountButton(QWidget* button);

    QList<RailButton*> buttons() const; // in order, settings last
    RailButton* button(const QString& key) const;
    QAbstractButton* logoButton() const { return m_logo; }
    QWidget* accountButton() const { return m_account; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyCounts(const models::Counts& counts);
    // Tab walks the rail as it is drawn: the logo, the sections, the
    // account button at the foot.
    void orderTabs();

    AppState& m_state;
    QAbstractButton* m_logo;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QVBoxLayout* m_settingsSlot;
    QVBoxLayout* m_accountSlot;
    QList<RailButton*> m_buttons;
    QPointer<QWidget> m_account;
    QList<NavItem> m_items;
    SelectFn m_select;
};

// One entry of the bottom bar: a pill behind the glyph and the label under it.
class BottomItem final : public NavButton {
    Q_OBJECT
public:
    BottomItem(NavItem item, QWidget* parent = nullptr);

    void setItem(const NavItem& item);
    void setSelected(bool selected);
    // The label's font after scaling it down to fit the width.
    QFont labelFont() const;
    // Whether the label is cut even at its smallest size; then its full text
    // is the item's tooltip.
    bool labelCut() const;
    // The height of the label's line in font: its own text's, which is
    // taller than the font's line for letters from a fallback font.
    double labelHeight(const QFont& font) const;

    QSize sizeHint() const override { return {72, 64}; }
    QSize minimumSizeHint() const override { return {40, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTip();
};

// The bottom bar: every item when there are at most six, else the first five
// and "more", which opens a sheet with the rest.
class BottomNav final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;
    static constexpr int kMaxShown = 6;

    BottomNav(AppState& state, QWidget* parent = nullptr);

    void setItems(const QList<NavItem>& items, const QString& current, SelectFn select);

    QList<BottomItem*> shownItems() const { return m_shown; }
    BottomItem* item(const QString& key) const;
    // The items behind "more" (empty when all are shown).
    QList<NavItem> remaining() const { return m_remaining; }
    // Opens the "more" sheet (what a tap on "more" does).
    void openMore();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyCounts(const models::Counts& counts);

    AppState& m_state;
    QHBoxLayout* m_row;
    QList<BottomItem*> m_shown;
    QList<NavItem> m_remaining;
    QString m_current;
    SelectFn m_select;
};

// The rows of the "more" sheet: the glyph with its count in full, the label,
// the current section marked. A tap closes the sheet and then selects.
class MoreSheet final : public QWidget {
    Q_OBJECT
public:
    MoreSheet(const QList<NavItem>& items, const QString& current, const models::Counts& counts,
              QWidget* parent = nullptr);
    QList<QAbstractButton*> rows() const { return m_rows; }

private:
    QList<QAbstractButton*> m_rows;
};

} // namespace shell
