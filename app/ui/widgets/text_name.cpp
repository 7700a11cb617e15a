#include "ui/widgets/text_name.h"

#include "l10n/l10n.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace ui {
namespace {

class TextName final : public QObject {
public:
    TextName(QWidget* widget, QString key) : QObject(widget), m_widget(widget), m_key(std::move(key))
    {
        setObjectName(QStringLiteral("textName"));
        widget->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_widget &&
            (type == QEvent::ParentChange || type == QEvent::Show || type == QEvent::LanguageChange))
            apply();
        return false;
    }

private:
    void apply()
    {
        // Shown again and again (a spinner of a busy row): told a change only
        // when there is one.
        if (const QString name = L10n::of(m_widget).t(m_key); name != m_widget->accessibleName())
            m_widget->setAccessibleName(name);
    }

    QWidget* m_widget;
    QString m_key;
};

} // namespace

void nameFromTexts(QWidget* widget, const QString& key) { new TextName(widget, key); }

} // namespace ui
