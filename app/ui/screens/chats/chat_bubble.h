#pragma once
// The rows of a conversation's list: a message in its bubble (with the
// room's avatar beside the guest's last bubble of a group, a picture or a
// file, the translation, and the time and send state under a group),
// a day's separator, and the spinner above the oldest message while older
// ones load. Every row can be rebound to another item as the list scrolls.
#include "models/work.h"
#include "state/chats/chat_entries.h"

#include <QWidget>

#include <functional>

class Api;
class FileAttachment;
class IconView;
class ImageAttachment;
class LinkText;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RoomAvatar;
class TextView;

namespace chat_view {

// What every bubble of one conversation shares.
struct BubbleContext {
    Api* api = nullptr;
    models::Chat chat;
    int maxWidth = 560;
    bool showOriginal = false;
    std::function<void(const models::ChatMessage&)> retry;
    std::function<void(const models::ChatMessage&)> discard;
};

// The colours of a sender's bubbles: "staff" at the end side, "ai" and
// every other sender (guests) at the start side.
enum class Side { guest, staff, ai };
Side sideOf(const models::ChatMessage& message);

class BubbleFrame;
class TranslatedBlock;
class MetaLine;

class BubbleRow final : public QWidget {
    Q_OBJECT
public:
    BubbleRow(const ChatEntry& entry, const BubbleContext& context, QWidget* parent = nullptr);
    void bind(const ChatEntry& entry, const BubbleContext& context);

    const ChatEntry& entry() const { return m_entry; }
    // The parts on show (nullptr when hidden), for tests and the selection.
    LinkText* mainText() const;
    ImageAttachment* image() const;
    FileAttachment* file() const;
    QWidget* bubble() const;
    RoomAvatar* avatar() const;
    QWidget* aiLabel() const;
    QString secondText() const;
    QString metaText() const;
    QPushButton* retryButton() const;
    QPushButton* discardButton() const;
    // The send state's glyph under a staff message ("schedule", "check"), or empty.
    QString stateIcon() const;

private:
    void makeAiLabel();

    ChatEntry m_entry;
    QWidget* m_slot;
    RoomAvatar* m_avatar;
    QWidget* m_column;
    // The parts few bubbles show: made when first shown.
    QWidget* m_aiLabel = nullptr;
    TextView* m_aiText = nullptr;
    ImageAttachment* m_image = nullptr;
    BubbleFrame* m_frame;
    LinkText* m_text;
    FileAttachment* m_file = nullptr;
    TranslatedBlock* m_translated = nullptr;
    MetaLine* m_meta = nullptr;
    QHBoxLayout* m_row;
    QVBoxLayout* m_columnLayout;
    QVBoxLayout* m_frameLayout;
    Api* m_api = nullptr;
};

class DayRow final : public QWidget {
    Q_OBJECT
public:
    explicit DayRow(models::Time at, QWidget* parent = nullptr);
    void bind(models::Time at);
    QString label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    models::Time m_at;
    QString m_label;
};

// The first row of the list: the spinner above the oldest message while
// older ones load, else nothing (no height).
class OlderRow final : public QWidget {
    Q_OBJECT
public:
    explicit OlderRow(QWidget* parent = nullptr);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_spinner;
    bool m_loading = true;
};

} // namespace chat_view
