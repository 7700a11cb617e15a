#pragma once
// A row of a settings card that does something: an icon in a colour role,
// a title, a line (at most two) under it and, for rows that open a page, a
// chevron pointing the way pages go. The soft background shows under the
// pointer, pressed and focused; the title is its accessible name.
#include <QAbstractButton>

class IconView;
class TextView;

namespace ui {

class ItemRow final : public QAbstractButton {
    Q_OBJECT
public:
    // role: the icon's colour role; "danger" colours the title too, unless
    // dangerTitle is false (a warning told by the icon alone).
    ItemRow(const QString& icon, const QString& role, bool arrow, QWidget* parent = nullptr, bool dangerTitle = true);

    void setTexts(const QString& title, const QString& body);
    QString bodyText() const;
    IconView* icon() const { return m_icon; }
    // The colour role of the title: "danger" or "textStrong".
    const QString& titleRole() const { return m_titleRole; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconView* m_icon;
    TextView* m_title;
    TextView* m_body;
    IconView* m_arrow = nullptr;
    QString m_titleRole;
};

} // namespace ui
