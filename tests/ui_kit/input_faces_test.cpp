// The text inputs of the program as assistive technology meets them: each
// kind reads as Qt's own face reads it, and takes text through each door of
// its accessible interface only while it takes keys; a read-only or
// disabled input, or one on a page disabled behind a dialog, keeps its text
// and tells its owner nothing.
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/growing_text_edit.h"
#include "ui/widgets/faces.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/text_field.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kOld = QStringLiteral("Old text. Second sentence here");

// An input as a place of the program has it, made in a page of its own.
struct InputKind {
    const char* name;
    std::function<QWidget*(QWidget* page)> make;
};

QWidget* inFormField(QWidget* page, QWidget* input)
{
    auto* field = new FormField(QStringLiteral("Field"), std::nullopt, 1, page);
    field->setControl(input);
    page->layout()->addWidget(field);
    return input;
}

const std::vector<InputKind>& inputKinds()
{
    static const std::vector<InputKind> kinds = {
        {"a line in a form field, as the translations' names",
         [](QWidget* page) { return inFormField(page, new QLineEdit(kOld)); }},
        {"a kit text field's line, as the button editor's fixed type and the reset's address",
         [](QWidget* page) {
             auto* field = new TextField(QStringLiteral("Type"), kOld, {QStringLiteral("Hint"), 80, true}, page);
             page->layout()->addWidget(field);
             return static_cast<QWidget*>(field->edit());
         }},
        {"a line with only a placeholder, as the searches",
         [](QWidget* page) {
             auto* edit = new QLineEdit(kOld, page);
             edit->setPlaceholderText(QStringLiteral("Search"));
             page->layout()->addWidget(edit);
             return static_cast<QWidget*>(edit);
         }},
        {"a password, as the sign-in's",
         [](QWidget* page) {
             auto* edit = new QLineEdit(kOld, page);
             edit->setEchoMode(QLineEdit::Password);
             page->layout()->addWidget(edit);
             return static_cast<QWidget*>(edit);
         }},
        {"a growing text, as the translations' descriptions",
         [](QWidget* page) {
             auto* edit = new GrowingTextEdit(1, 4);
             edit->setText(kOld + QStringLiteral("\nA second line"));
             return inFormField(page, edit);
         }},
        {"a rich text edit, as a member's one-time secret",
         [](QWidget* page) {
             auto* edit = new QTextEdit(page);
             edit->setPlainText(kOld);
             edit->setAccessibleName(QStringLiteral("Secret"));
             page->layout()->addWidget(edit);
             return static_cast<QWidget*>(edit);
         }},
    };
    return kinds;
}

void setReadOnly(QWidget* input, bool on)
{
    if (auto* line = qobject_cast<QLineEdit*>(input))
        line->setReadOnly(on);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(input))
        plain->setReadOnly(on);
    else if (auto* rich = qobject_cast<QTextEdit*>(input))
        rich->setReadOnly(on);
}

QString textOf(QWidget* input)
{
    if (auto* line = qobject_cast<QLineEdit*>(input))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(input))
        return plain->toPlainText();
    return static_cast<QTextEdit*>(input)->toPlainText();
}

// Whether and how an input is kept from taking keys.
struct Lock {
    const char* name;
    std::function<void(QWidget* input, QWidget* page)> apply;
    bool takesText;
    // Whether Qt's face reads it as the kit's does: Qt's face reads an
    // input out of a pointer's reach (beneath a dialog, put away) as
    // available, the kit's as unavailable and offering nothing.
    bool readsAsQts = true;
};

const std::vector<Lock>& locks()
{
    static const std::vector<Lock> all = {
        {"taking keys", [](QWidget*, QWidget*) {}, true},
        {"read-only, as while saving", [](QWidget* input, QWidget*) { setReadOnly(input, true); }, false},
        {"disabled", [](QWidget* input, QWidget*) { input->setEnabled(false); }, false},
        {"beneath an open dialog",
         [](QWidget*, QWidget* page) {
             if (ui::ModalFrame::openOn(page->window()).empty())
                 ui::ModalFrame::open(page->window(), new QLabel(QStringLiteral("Dialog")),
                                      ui::ModalFrame::Kind::Dialog, 200);
         },
         false, false},
        {"on a page a list put away (0 x 0)", [](QWidget*, QWidget* page) { page->setFixedSize(0, 0); }, false, false},
    };
    return all;
}

// The reads that tell whether an input is available and what it offers.
bool tellsAvailability(const QString& read)
{
    return read.startsWith(QLatin1String("state ")) || read.startsWith(QLatin1String("actions "));
}

// A way assistive technology writes, and what it writes into kOld.
struct WriteDoor {
    const char* name;
    std::function<void(QAccessibleInterface*)> write;
    std::function<QString(const QString&)> written;
};

const std::vector<WriteDoor>& writeDoors()
{
    static const std::vector<WriteDoor> all = {
        {"replacing the whole text",
         [](QAccessibleInterface* face) {
             face->editableTextInterface()->replaceText(0, face->textInterface()->characterCount(),
                                                        QStringLiteral("New"));
         },
         [](const QString&) { return QStringLiteral("New"); }},
        {"inserting", [](QAccessibleInterface* face) { face->editableTextInterface()->insertText(0, QStringLiteral("New ")); },
         [](const QString& old) { return QStringLiteral("New ") + old; }},
        {"deleting", [](QAccessibleInterface* face) { face->editableTextInterface()->deleteText(0, 4); },
         [](const QString& old) { return old.mid(4); }},
        {"setting the value", [](QAccessibleInterface* face) { face->setText(QAccessible::Value, QStringLiteral("New")); },
         [](const QString&) { return QStringLiteral("New"); }},
    };
    return all;
}

// The accessible reads of an input: the same for Qt's face and the kit's.
QStringList reads(QWidget* input)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(input);
    QStringList out;
    const QAccessible::State s = face->state();
    out << QStringLiteral("role %1").arg(int(face->role())) << QStringLiteral("name ") + face->text(QAccessible::Name)
        << QStringLiteral("description ") + face->text(QAccessible::Description)
        << QStringLiteral("value ") + face->text(QAccessible::Value)
        << QStringLiteral("state ro%1 ed%2 dis%3 multi%4 sel%5 pw%6 focusable%7 focused%8")
               .arg(bool(s.readOnly))
               .arg(bool(s.editable))
               .arg(bool(s.disabled))
               .arg(bool(s.multiLine))
               .arg(bool(s.selectableText))
               .arg(bool(s.passwordEdit))
               .arg(bool(s.focusable))
               .arg(bool(s.focused))
        << QStringLiteral("children %1").arg(face->childCount())
        << QStringLiteral("actions ") + (face->actionInterface() ? face->actionInterface()->actionNames() : QStringList())
                                            .join(QLatin1Char(','));
    QAccessibleTextInterface* text = face->textInterface();
    out << QStringLiteral("text interface %1, editable %2").arg(text != nullptr).arg(face->editableTextInterface() != nullptr);
    if (!text)
        return out;
    const int count = text->characterCount();
    const QPoint origin = input->mapToGlobal(QPoint(0, 0));
    out << QStringLiteral("count %1").arg(count) << QStringLiteral("text ") + text->text(0, count)
        << QStringLiteral("cursor %1").arg(text->cursorPosition());
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    out << QStringLiteral("selections %1: %2-%3").arg(text->selectionCount()).arg(start).arg(end);
    const QAccessible::TextBoundaryType boundaries[] = {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                                        QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
                                                        QAccessible::LineBoundary, QAccessible::NoBoundary};
    for (int offset : {0, 5, 12, count - 1, count}) {
        for (QAccessible::TextBoundaryType b : boundaries) {
            // Qt's line edit never answers for the word or sentence at the
            // very end (AWordOrSentenceAtTheEndOfALineIsItsLast).
            if (!(offset == count && (b == QAccessible::WordBoundary || b == QAccessible::SentenceBoundary))) {
                const QString at = text->textAtOffset(offset, b, &start, &end);
                out << QStringLiteral("at %1/%2: %3 %4-%5").arg(offset).arg(int(b)).arg(at).arg(start).arg(end);
            }
            const QString before = text->textBeforeOffset(offset, b, &start, &end);
            out << QStringLiteral("before %1/%2: %3 %4-%5").arg(offset).arg(int(b)).arg(before).arg(start).arg(end);
            const QString after = text->textAfterOffset(offset, b, &start, &end);
            out << QStringLiteral("after %1/%2: %3 %4-%5").arg(offset).arg(int(b)).arg(after).arg(start).arg(end);
        }
        const QRect r = text->characterRect(offset);
        out << QStringLiteral("rect %1: %2,%3 %4x%5")
                   .arg(offset)
                   .arg(r.isNull() ? 0 : r.x() - origin.x())
                   .arg(r.isNull() ? 0 : r.y() - origin.y())
                   .arg(r.width())
                   .arg(r.height());
        if (!r.isNull())
            out << QStringLiteral("offset at rect %1: %2").arg(offset).arg(text->offsetAtPoint(r.center()));
        out << QStringLiteral("attributes %1: %2").arg(offset).arg(text->attributes(offset, &start, &end))
            << QStringLiteral(" %1-%2").arg(start).arg(end);
    }
    return out;
}

class InputFacesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kittest::loadTestCatalog();
        window.resize(900, 500);
        window.setFocusPolicy(Qt::StrongFocus);
        new QHBoxLayout(&window);
        window.show();
    }
    // A page of the window, beside the others, all of one size.
    QWidget* page()
    {
        auto* p = new QWidget(&window);
        p->setFixedSize(400, 400);
        new QVBoxLayout(p);
        window.layout()->addWidget(p);
        return p;
    }

    QWidget window;
};

// Gives an input the face Qt itself makes for it, to compare with: the
// program's faces stand aside while it is made, and it stays the input's.
void giveQtsFace(QWidget* input)
{
    QAccessible::removeFactory(&ui::programFace);
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(input))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QAccessible::queryAccessibleInterface(input);
    ui::installDoors();
}

TEST_F(InputFacesTest, AnInputReadsAsQtsOwnAndTakesTextFromAScreenReaderOnlyWhileItTakesKeys)
{
    for (const InputKind& kind : inputKinds()) {
        for (const Lock& lock : locks()) {
            for (const WriteDoor& door : writeDoors()) {
                SCOPED_TRACE(std::string(kind.name) + ", " + lock.name + ", " + door.name);
                QWidget* page = this->page();
                QWidget* input = kind.make(page);
                QWidget* qtPage = this->page();
                QWidget* qtInput = kind.make(qtPage);
                giveQtsFace(qtInput);
                // Neither has the focus, and both have a selection and a caret
                // at the same place.
                window.setFocus();
                QCoreApplication::processEvents();
                for (QWidget* w : {input, qtInput}) {
                    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(w)->textInterface();
                    ASSERT_NE(text, nullptr);
                    text->setSelection(0, 4, 8);
                }
                for (const auto& [w, p] : {std::pair{input, page}, std::pair{qtInput, qtPage}})
                    lock.apply(w, p);
                QCoreApplication::processEvents();
                QStringList ours = reads(input);
                QStringList qts = reads(qtInput);
                if (!lock.readsAsQts) {
                    EXPECT_TRUE(ours.contains(QStringLiteral("actions "))) << "offers nothing";
                    EXPECT_TRUE(QAccessible::queryAccessibleInterface(input)->state().disabled) << "reads unavailable";
                    ours.removeIf(tellsAvailability);
                    qts.removeIf(tellsAvailability);
                }
                EXPECT_EQ(ours, qts);

                const QString before = textOf(input);
                const QByteArray changed =
                    qobject_cast<QLineEdit*>(input) ? SIGNAL(textChanged(QString)) : SIGNAL(textChanged());
                QSignalSpy told(input, changed.constData());
                door.write(QAccessible::queryAccessibleInterface(input));
                if (lock.takesText) {
                    EXPECT_EQ(textOf(input), door.written(before));
                    EXPECT_GE(told.count(), 1);
                } else {
                    EXPECT_EQ(textOf(input), before) << "kept its text";
                    EXPECT_EQ(told.count(), 0) << "told its owner nothing";
                }
                for (ui::ModalFrame* frame : ui::ModalFrame::openOn(&window))
                    frame->finish();
                delete page;
                delete qtPage;
            }
        }
    }
}

// A screen reader asks for the word or the sentence at the caret, and with
// the caret after a line's last character Qt's line edit never answered:
// the program stood still. It is the line's last word or sentence, as a text
// edit tells it.
TEST_F(InputFacesTest, AWordOrSentenceAtTheEndOfALineIsItsLast)
{
    auto* line = new QLineEdit(QStringLiteral("Old text. Second sentence here"), page());
    line->setAccessibleName(QStringLiteral("Line"));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(line)->textInterface();
    ASSERT_NE(text, nullptr);
    const int end = text->characterCount();
    int from = 0, to = 0;
    EXPECT_EQ(text->textAtOffset(end, QAccessible::WordBoundary, &from, &to), QStringLiteral("here"));
    EXPECT_EQ(std::pair(from, to), std::pair(26, 30));
    EXPECT_EQ(text->textAtOffset(end, QAccessible::SentenceBoundary, &from, &to), QStringLiteral("Second sentence here"));
    EXPECT_EQ(std::pair(from, to), std::pair(10, 30));
    line->setCursorPosition(end);
    EXPECT_EQ(text->textAtOffset(-2, QAccessible::WordBoundary, &from, &to), QStringLiteral("here"));
}

} // namespace
