#pragma once
// A country's flag (4:3 with round corners and a faint edge), or its code in
// a small box when the flag does not ship; nothing for a code that is not
// two characters long.
#include <QString>
#include <QWidget>

class CountryFlag final : public QWidget {
    Q_OBJECT
public:
    CountryFlag(QString code, int size, QWidget* parent = nullptr);

    void setCode(const QString& code);
    QString code() const { return m_code; }
    // Whether the flag image (rather than the boxed code) is shown.
    bool hasFlag() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_code;
    int m_size;
};
