#pragma once
// A button that is only a glyph: its tooltip is also its accessible name
// (with which one it acts on, where several stand on a screen), and the
// glyph takes its colour role again whenever the brightness changes.
// Back and forward arrows and chevrons are given as they point left to right
// and turn round in a right-to-left layout.
#include <QString>
#include <QToolButton>

class IconButton final : public QToolButton {
    Q_OBJECT
public:
    IconButton(QString icon, const QString& tooltip, QWidget* parent = nullptr, int iconSize = 22,
               QString role = QStringLiteral("textBody"));

    void setGlyph(const QString& icon);
    void setRole(const QString& role);
    // The tooltip says what the button does; a row's button is named by
    // which one too ("More, Row 2": see ui::nameOfWhich).
    void setTip(const QString& tooltip, const QString& which = {});
    QString glyph() const { return m_icon; }
    // The glyph on show: the glyph for the button's layout direction.
    QString shownGlyph() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QString m_icon;
    QString m_role;
    int m_size;
};
