#include "ui/widgets/text_setting.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/snack_host.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextBlock>

TextSetting::TextSetting(const QString& label, const QString& value, SaveFn save, Options options, QWidget* parent)
    : FormField(label, options.hint, 4, parent), m_save(std::move(save)), m_options(std::move(options)), m_lastSaved(value)
{
    auto* host = new QWidget(this);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const int lines = std::max(1, m_options.lines);
    QWidget* editor = nullptr;
    if (lines == 1) {
        m_line = new QLineEdit(value, host);
        m_line->setObjectName(QStringLiteral("textSettingLine"));
        if (m_options.maxLength)
            m_line->setMaxLength(*m_options.maxLength);
        if (m_options.keyboard == Keyboard::Number) {
            // A number keyboard lets only digits in.
            m_line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_line));
            m_line->setInputMethodHints(Qt::ImhDigitsOnly);
        } else if (m_options.keyboard == Keyboard::Phone) {
            m_line->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        }
        if (!m_options.prefix.isEmpty()) {
            // The prefix is the start of an address the text goes on with:
            // the two read as one, left to right, in every language.
            m_line->setLayoutDirection(Qt::LeftToRight);
            auto* prefix = new QLabel(m_options.prefix, m_line);
            prefix->setTextFormat(Qt::PlainText);
            theme::setColorRole(prefix, "textMuted");
            m_line->setTextMargins(QFontMetrics(m_line->font()).horizontalAdvance(m_options.prefix) + 4, 0, 26, 0);
            auto* inner = new QHBoxLayout(m_line);
            inner->setContentsMargins(13, 0, 0, 0);
            inner->addWidget(prefix);
            inner->addStretch(1);
        } else {
            m_line->setTextMargins(0, 0, 26, 0);
        }
        // Every text the user puts in counts, however it came: a screen
        // reader's set-text emits no textEdited.
        connect(m_line, &QLineEdit::textChanged, this, &TextSetting::onEdited);
        connect(m_line, &QLineEdit::returnPressed, this, &TextSetting::saveNow);
        editor = m_line;
    } else {
        m_multi = new QPlainTextEdit(value, host);
        m_multi->setObjectName(QStringLiteral("textSettingMulti"));
        const int lineH = QFontMetrics(m_multi->font()).lineSpacing();
        m_multi->setFixedHeight(lineH * lines + 20);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            if (m_options.maxLength && m_multi->toPlainText().size() > *m_options.maxLength) {
                // Input stops at the maximum length.
                const QSignalBlocker block(m_multi);
                QTextCursor c = m_multi->textCursor();
                m_multi->setPlainText(m_multi->toPlainText().left(*m_options.maxLength));
                c.setPosition(m_multi->toPlainText().size());
                m_multi->setTextCursor(c);
            }
            onEdited();
        });
        editor = m_multi;
    }
    editor->installEventFilter(this);
    row->addWidget(editor, 1);
    // The tick sits inside the end of the field.
    m_tick = new IconView(QStringLiteral("check_circle"), 20, QStringLiteral("positive"), editor);
    m_tick->setObjectName(QStringLiteral("savedTick"));
    m_tick->hide();
    setControl(host);
    editor->setAccessibleName(label);
    if (m_options.maxLength) {
        m_counter = new QLabel(this);
        m_counter->setFont(theme::font(11.5));
        m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        theme::setColorRole(m_counter, "textMuted");
        layout()->addWidget(m_counter);
        m_counter->setText(QStringLiteral("%1/%2").arg(text().size()).arg(*m_options.maxLength));
    }
}

TextSetting::~TextSetting()
{
    m_debounce.stop();
    m_tickTimer.stop();
    const QString current = text();
    if (!m_save || (current == m_lastSaved && !m_dirty))
        return;
    // The field is going away: save what is typed without waiting, and tell
    // the window if that fails. Only long-lived objects are captured.
    QPointer<ui::SnackHost> host = ui::SnackHost::of(this);
    const QString failedText = L10n::of(this).t(QStringLiteral("err_not_saved"));
    auto last = [](SaveFn save, QString text, QPointer<ui::SnackHost> host, QString failedText) -> QCoro::Task<> {
        bool ok = false;
        try {
            ok = co_await save(text);
        } catch (...) {
            ok = false;
        }
        if (!ok && host)
            host->show(failedText, true);
    };
    async::spawn(last(m_save, current, host, failedText), QStringLiteral("save on leaving"));
}

QString TextSetting::text() const { return m_line ? m_line->text() : m_multi->toPlainText(); }

void TextSetting::setText(const QString& text)
{
    if (m_line) {
        // As if typed: the save is started once, even for the text already
        // there (after a failed save that is the try again).
        const QSignalBlocker block(m_line);
        m_line->setText(text);
        onEdited();
    } else {
        m_multi->setPlainText(text); // textChanged runs onEdited
    }
}

QWidget* TextSetting::editor() const { return m_line ? static_cast<QWidget*>(m_line) : m_multi; }

void TextSetting::onEdited()
{
    if (m_counter)
        m_counter->setText(QStringLiteral("%1/%2").arg(text().size()).arg(*m_options.maxLength));
    m_debounce.start(kDebounceMs, [this] { saveNow(); });
}

void TextSetting::saveNow()
{
    m_debounce.stop();
    const QString current = text();
    if (current == m_lastSaved && !m_dirty)
        return;
    if (m_inFlight) {
        // One save at a time: the newest text goes after the running one.
        m_queued = current;
        return;
    }
    startSave(current);
}

void TextSetting::startSave(QString text)
{
    m_lastSaved = text;
    m_dirty = false;
    m_inFlight = true;
    QPointer<TextSetting> self(this);
    auto run = [](QPointer<TextSetting> self, SaveFn save, QString text) -> QCoro::Task<> {
        bool ok = false;
        try {
            ok = co_await save(text);
        } catch (...) {
            ok = false; // the caller's save reports its own failure
        }
        if (!self)
            co_return;
        self->m_inFlight = false;
        if (!ok)
            self->m_dirty = true; // the next trigger tries again, even for an empty text
        self->setSavedFlag(ok && self->text() == text);
        if (self->m_queued) {
            const QString next = *self->m_queued;
            self->m_queued.reset();
            if (next != self->m_lastSaved || self->m_dirty)
                self->startSave(next);
        }
    };
    async::spawn(run(self, m_save, std::move(text)), QStringLiteral("text setting save"));
}

void TextSetting::setSavedFlag(bool saved)
{
    m_saved = saved;
    if (QWidget* ed = editor()) {
        m_tick->move(ed->width() - 30, (std::min(ed->height(), 44) - 20) / 2);
        if (ed->layoutDirection() == Qt::RightToLeft)
            m_tick->move(10, m_tick->y());
    }
    m_tick->setVisible(saved);
    m_tick->raise();
    if (saved)
        m_tickTimer.start(kTickMs, [this] { setSavedFlag(false); });
    else
        m_tickTimer.stop();
}

bool TextSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor()) {
        if (event->type() == QEvent::FocusOut)
            saveNow();
        else if (event->type() == QEvent::Resize && m_tick->isVisible())
            setSavedFlag(true);
    }
    return FormField::eventFilter(watched, event);
}
