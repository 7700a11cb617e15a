#pragma once
// Round avatars: Avatar (a person: initials on a colour disc, or their photo
// from the service) and RoomAvatar (a room: its short label or a door).
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QVariantAnimation;

class Avatar final : public QWidget {
    Q_OBJECT
public:
    Avatar(std::optional<QString> name, std::optional<QString> imageRef, qint64 id, int size,
           QWidget* parent = nullptr);

    void setName(std::optional<QString> name);
    // A file reference of the service; its image replaces the disc once loaded.
    void setImageRef(std::optional<QString> imageRef);
    void setId(qint64 id);

    QString initialsText() const;
    QColor discColor() const;
    bool hasImage() const { return !m_image.isNull(); }
    int avatarSize() const { return m_size; }

    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadImage();

    std::optional<QString> m_name;
    std::optional<QString> m_imageRef;
    qint64 m_id;
    int m_size;
    QImage m_image;
    double m_imageOpacity = 1.0;
    quint64 m_loadSeq = 0;
};

class RoomAvatar final : public QWidget {
    Q_OBJECT
public:
    RoomAvatar(QString label, bool iconOnly, qint64 id, int size, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    // Shows another room (rows of a list that are reused).
    void setRoom(const QString& label, bool iconOnly, qint64 id);
    // The label cut to four characters, never inside a character made of two code units.
    static QString shortLabel(const QString& label);
    QColor discColor() const;

    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    bool m_iconOnly;
    qint64 m_id;
    int m_size;
};

namespace avatar_paint {
// The gradient disc both avatars stand on: the colour at 85 % top-left to full bottom-right.
void disc(class QPainter& p, const QRectF& r, const QColor& color);
} // namespace avatar_paint
