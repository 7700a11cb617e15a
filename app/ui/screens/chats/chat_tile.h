#pragma once
// One row of the chat list: the room's avatar, the chat's title with the
// guest's flag (and a pill for the room's shared chat), the time of the last
// message, its preview and the unread badge; highlighted while its
// conversation is open beside the list. Rows are rebound as the list
// scrolls: bind() shows another chat in the same widgets. A tap, Enter or
// Space, or a screen reader's Press opens the chat it shows; to assistive
// technology it is a button named by its title and its preview, selected
// while its chat is open.
#include "models/work.h"
#include "ui/widgets/tappable_row.h"

#include <functional>

class CountBadge;
class CountryFlag;
class Pill;
class RoomAvatar;
class TextView;

class ChatTile final : public ui::TappableRow {
    Q_OBJECT
public:
    ChatTile(models::Chat chat, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    void bind(models::Chat chat, bool selected, std::function<void()> onTap);

    const models::Chat& chat() const { return m_chat; }
    bool isSelected() const { return isChecked(); }
    QString titleText() const;
    QString timeText() const;
    QString previewText() const;
    // The unread badge on show, nullptr without one.
    CountBadge* badge() const;
    TextView* titleView() const { return m_title; }
    TextView* timeView() const { return m_time; }
    TextView* previewView() const { return m_preview; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    void refreshTime();
    void describe();

    models::Chat m_chat;
    std::function<void()> m_onTap;
    RoomAvatar* m_avatar;
    TextView* m_title;
    CountryFlag* m_flag;
    Pill* m_roomPill;
    TextView* m_time;
    TextView* m_preview;
    CountBadge* m_badge;
};
