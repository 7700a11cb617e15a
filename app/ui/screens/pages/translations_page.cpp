/*
 * Edits the texts of one item in several languages: the fields pass what is typed to the state
 * object, which loads and saves it. The constructor sets up frame, signals and first look, and the
 * first show event starts the load. There are no fields until the state emits textsReset;
 * fillFields() then builds them and copies the texts in. redraw() carries the loading, saving and
 * error flags back to the widgets, and save() closes the page depending on the outcome.
 */
#include "ui/screens/pages/translations_page.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "models/json.h"
#include "state/pages/translations_page_state.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"
#include "ui/widgets/control_faces.h"
#include "ui/widgets/discard_guard.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/snack_failures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// m_withDescription asks m_state whether the item is a button, so m_state has to stay declared
// before it in the class: members are initialised in declaration order, whatever the order here.
TranslationsPage::TranslationsPage(AppState& app, QString type, qint64 id, QString title, bool withDescription,
                                   QWidget* parent)
    : ui::Page(parent)
    , m_app(app)
    , m_state(new TranslationsPageState(app, std::move(type), id, this))
    , m_title(std::move(title))
    , m_withDescription(withDescription && !m_state->isButton())
{
    buildUi();
    wire();
    redraw();
}

void TranslationsPage::buildUi()
{
    setObjectName(QStringLiteral("translationsPage"));
    const L10nContext texts(this);
    m_page = SectionPage::fill(this, texts.t(QStringLiteral("translations")));
    // A failed load is told by its title and the retry alone.
    m_page->setFailureDetail(false);
    m_save = new QPushButton(texts.t(QStringLiteral("save")));
    m_save->setObjectName(QStringLiteral("saveTranslations"));
    m_page->setActions({m_save});
    // The guard gets the changed languages as a JSON array read from the state when it asks: empty
    // without changes, ["de","fr"] after edits in those two.
    m_guard = new DiscardGuard(this, [this] {
        models::Json list = models::Json::array();
        for (const QString& lang : m_state->changedLanguages())
            list.push_back(lang.toStdString());
        return list;
    });
}

void TranslationsPage::wire()
{
    // The two signals differ in reach: changed refreshes flags and visibility and leaves the typed
    // texts alone, textsReset overwrites the fields.
    connect(m_state, &TranslationsPageState::changed, this, &TranslationsPage::redraw);
    connect(m_state, &TranslationsPageState::textsReset, this, &TranslationsPage::fillFields);
    common::snackFailures(this, m_state);
    connect(m_save, &QPushButton::clicked, this, [this] { async::spawn(save(), QStringLiteral("translations save")); });
    // Retry after a failed load; a pull on the loaded list must not reload
    // the texts over what the user typed.
    m_page->setOnRefresh([this]() -> QCoro::Task<> {
        if (!m_state->hasTexts())
            co_await m_state->load();
    });
}

void TranslationsPage::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    // Show events come again whenever the page is shown anew; without the flag each would start
    // another load over the user's edits.
    if (m_started)
        return;
    m_started = true;
    async::spawn(m_state->load(), QStringLiteral("translations load"));
}

void TranslationsPage::redraw()
{
    const TranslationsPageState& s = *m_state;
    m_page->setLoading(s.loading());
    // An earlier error is held back while a load runs, so a retry looks like loading and not like
    // a failure.
    m_page->setFailure(s.loading() ? nullptr : s.error());
    m_save->setVisible(!s.loading() && !s.error());
    m_save->setEnabled(!s.saving());
    // Read-only while saving: a text typed now would be closed away with the
    // page without being saved.
    for (QLineEdit* edit : std::as_const(m_nameFields))
        edit->setReadOnly(s.saving());
    // Both hashes are empty before buildFields(), so the first redraw() from the constructor
    // passes over them. std::as_const keeps the loop from detaching the hash.
    for (GrowingTextEdit* edit : std::as_const(m_descriptionFields))
        edit->setReadOnly(s.saving());
}

// Called by fillFields() while there are no name fields. The inputs are made empty here and get
// their texts right afterwards.
void TranslationsPage::buildFields()
{
    const L10nContext texts(this);
    QList<QWidget*> blocks;

    auto* title = new QLabel(m_title);
    title->setObjectName(QStringLiteral("translationsTitle"));
    // The title is an item's name: left to detect the format itself, the label could take tags in
    // it for markup.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setTextStyle(title, ThemeX::tt().titleMedium);
    auto* hint = new QLabel(texts.t(QStringLiteral("translations_hint")));
    hint->setObjectName(QStringLiteral("translationsHint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setFont(theme::font(13));
    theme::setColorRole(hint, "textMuted");
    auto* head = new QWidget();
    auto* headCol = new QVBoxLayout(head);
    headCol->setContentsMargins(4, 8, 4, 8);
    headCol->setSpacing(6);
    headCol->addWidget(title);
    headCol->addWidget(hint);
    blocks << head;

    const QString nameLabel = texts.t(m_state->isButton() ? QStringLiteral("button_label") : QStringLiteral("name"));
    const QString descriptionLabel = texts.t(QStringLiteral("description"));
    auto* column = new FormColumn({}, 14);
    column->setObjectName(QStringLiteral("translationFields"));
    for (const QString& lang : m_state->languages()) {
        const bool rtl = TranslationsPageState::isRightToLeft(lang);
        auto* language = new QWidget();
        language->setObjectName(QStringLiteral("lang_") + lang);
        auto* langCol = new QVBoxLayout(language);
        langCol->setContentsMargins(0, 0, 0, 0);
        langCol->setSpacing(8);

        auto* nameField = new FormField(L10n::nameOf(lang) + QStringLiteral(" \u00B7 ") + nameLabel, std::nullopt, 1);
        auto* edit = new QLineEdit();
        edit->setObjectName(QStringLiteral("name_") + lang);
        nameField->setControl(edit);
        langCol->addWidget(nameField);
        // redraw() and fillFields() reach the inputs through this hash, and its having entries
        // keeps fillFields() from building them again.
        m_nameFields.insert(lang, edit);
        // Whatever the user puts in, by keys or a screen reader's set-text
        // (which emits no textEdited); fillFields keeps the loaded texts out.
        // While saving the fields are read-only, and a read-only field takes
        // no text from a screen reader either (the kit's input faces).
        connect(edit, &QLineEdit::textChanged, m_state, [this, lang](const QString& text) { m_state->setName(lang, text); });
        if (rtl)
            edit->setLayoutDirection(Qt::RightToLeft);

        if (m_withDescription) {
            auto* descriptionField = new FormField(descriptionLabel, std::nullopt, 1);
            auto* multi = new GrowingTextEdit(1, 3);
            multi->setObjectName(QStringLiteral("description_") + lang);
            descriptionField->setControl(multi);
            // Every language has one: named by its language too.
            ui::nameWhich(multi, descriptionLabel, L10n::nameOf(lang));
            langCol->addWidget(descriptionField);
            m_descriptionFields.insert(lang, multi);
            // Unlike the line edit's signal, this textChanged carries no text, so the handler
            // captures the edit and reads it.
            connect(multi, &QPlainTextEdit::textChanged, m_state,
                    [this, lang, multi] { m_state->setDescription(lang, multi->toPlainText()); });
            if (rtl)
                multi->setLayoutDirection(Qt::RightToLeft);
        }
        column->addRow(language);
    }
    blocks << column;
    m_page->setChildren(blocks);
}

void TranslationsPage::fillFields()
{
    if (m_nameFields.isEmpty())
        buildFields();
    // The state's own texts are no edit of the user's.
    for (auto it = m_nameFields.cbegin(); it != m_nameFields.cend(); ++it) {
        // Setting the text of a line edit moves the cursor to the end and clears its undo history,
        // so a field that already shows the right name is skipped.
        if (it.value()->text() != m_state->name(it.key())) {
            // Unblocked, textChanged would hand the loaded text to setName() as if it had been
            // typed.
            const QSignalBlocker block(it.value());
            it.value()->setText(m_state->name(it.key()));
        }
    }
    for (auto it = m_descriptionFields.cbegin(); it != m_descriptionFields.cend(); ++it) {
        const QSignalBlocker block(it.value());
        it.value()->setText(m_state->description(it.key()));
    }
    // Fields built just now still need their read-only state from the saving flag.
    redraw();
}

QCoro::Task<> TranslationsPage::save()
{
    // The page may be destroyed while the save is under way, so after the co_await no member may
    // be touched before this pointer is checked.
    QPointer<TranslationsPage> self(this);
    const TranslationsPageState::SaveOutcome outcome = co_await m_state->save();
    if (!self)
        co_return;
    switch (outcome) {
    case TranslationsPageState::SaveOutcome::Nothing:
        finish();
        break;
    case TranslationsPageState::SaveOutcome::Saved:
        common::showSnack(this, L10nContext(this).t(QStringLiteral("saved")));
        finish();
        break;
    // Neither outcome closes the page, and the fields are left as they are.
    case TranslationsPageState::SaveOutcome::Failed:
    case TranslationsPageState::SaveOutcome::Gone:
        break;
    }
}
