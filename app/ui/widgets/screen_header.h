#pragma once
// The frames of the section screens' tops: ScreenHeader (title, the current
// hotel's name, actions, an optional extra row and a row of tab chips),
// TabChip, FilterBox (a filter indicator among the actions) and LockedNote
// (the strip under a header whose list is locked).
#include "ui/widgets/asking_button.h"

#include <QAbstractButton>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TextView;

// The name of the hotel that every header shows under its title. The
// session sets it whenever the signed-in user's company changes; until then
// it is empty.
class HotelName final : public QObject {
    Q_OBJECT
public:
    static HotelName& I();
    QString name() const { return m_name; }
    void setName(const QString& name);

signals:
    void changed(const QString& name);

private:
    QString m_name;
};

struct TabChipData {
    QString label;
    bool selected = false;
    std::function<void()> onTap;
    std::optional<int> count;
};

// A chip shows whether it is selected as its owner's data says: a tap
// tells onTap and moves nothing, and the owner hands the chip its new data
// when its state has decided (a tab chosen again stays selected, a choice
// the state refuses is never shown). A screen reader's action is the tap.
class TabChip final : public ui::AskingButton {
    Q_OBJECT
public:
    explicit TabChip(TabChipData data, QWidget* parent = nullptr);
    void setData(TabChipData data);
    const TabChipData& data() const { return m_data; }
    // The number shown after the label: none for no count or 0 and below.
    QString countText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TabChipData m_data;
};

class ScreenHeader final : public QWidget {
    Q_OBJECT
public:
    explicit ScreenHeader(QString title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setActions(const QList<QWidget*>& actions);
    // Replaces the chips; their order is the tabs' order.
    void setTabs(const QList<TabChipData>& tabs);
    void setBottom(QWidget* bottom);
    // A back button before the title; it asks the page the header is on to close.
    void setBack(bool back);

    QString title() const;
    QString hotelName() const;
    QList<TabChip*> chips() const { return m_chips; }
    // The space kept below the title row: 12 alone, 8 with tabs or an extra row.
    int titleRowBottom() const;

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateSpacing();
    void updateBackIcon();

    QVBoxLayout* m_column;
    QHBoxLayout* m_row;
    QToolButton* m_backButton;
    TextView* m_title;
    TextView* m_hotel;
    QHBoxLayout* m_actions;
    QWidget* m_bottom = nullptr;
    QScrollArea* m_tabStrip;
    QHBoxLayout* m_tabLayout;
    QList<TabChip*> m_chips;
};

class FilterBox final : public QAbstractButton {
    Q_OBJECT
public:
    FilterBox(bool active, QString icon, std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);
    void setState(bool active, std::optional<QString> label);
    bool isActive() const { return m_active; }
    // What shows beside the icon: the label only while active.
    QString shownLabel() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active;
    QString m_icon;
    std::optional<QString> m_label;
};

class LockedNote final : public QWidget {
    Q_OBJECT
public:
    explicit LockedNote(const QString& text, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class QLabel* m_label;
};
