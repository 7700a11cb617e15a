#pragma once
// Copies a text to the clipboard and shows a tick in the positive colour for
// two seconds after each copy; an icon button without a label, a text button
// with one. A secret (a password, a key) is copied with the hint by which
// clipboard histories and managers know to keep it out of their history.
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

    // The MIME type and value of that hint.
    static constexpr const char* kSecretHintType = "x-kde-passwordManagerHint";
    static constexpr const char* kSecretHintValue = "secret";

    void setTextToCopy(const QString& text) { m_copyText = text; }
    void setSecret(bool secret) { m_secret = secret; }
    bool isSecret() const { return m_secret; }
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
    bool m_secret = false;
    double m_fade = 0.0; // 0: copy icon, 1: tick
    QVariantAnimation* m_anim = nullptr;
    platform::SingleTimer m_timer;
};
