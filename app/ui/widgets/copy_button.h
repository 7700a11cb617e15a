#pragma once
// Copies a text to the clipboard and shows a tick in the positive colour for
// two seconds after each copy; an icon button without a label, a text button
// with one.
#include "platform/clock.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

class QVariantAnimation;

class CopyButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kCopiedMs = 2000;

    CopyButton(QString textToCopy, std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);

    void setTextToCopy(const QString& text) { m_copyText = text; }
    bool isCopied() const { return m_copied; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onPressed();
    void setCopied(bool copied);
    void refreshTexts();

    QString m_copyText;
    std::optional<QString> m_label;
    bool m_copied = false;
    double m_fade = 0.0; // 0: copy icon, 1: tick
    QVariantAnimation* m_anim = nullptr;
    platform::SingleTimer m_timer;
};
