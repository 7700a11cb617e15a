#pragma once
// The controls and helpers editing pages are built from: a padded column of
// form rows, a labelled choice, a time field, a multi-select of rooms, a
// photo field with its file picker, and the two price helpers. (The field
// that saves itself, the guard against leaving with unsaved edits and the
// owner of a dialog's texts have files of their own.)
#include "base/files.h"
#include "base/upload_file.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class FlowLayout;

namespace forms {

// A whole number as its digits ("12"), any other as the shortest decimal
// text that reads back as the same number ("12.5", "0.1"); "." always, no
// grouping. A value that is not finite gives the empty text.
QString priceText(double value);

// Trimmed, "," read as "."; empty gives 0; a negative number, a text that is
// not a number and a number too large to hold give none.
std::optional<double> parsePrice(const QString& text);

// The system's file dialog for images (jpg, jpeg, png, gif), one or several.
// Each file over 8 MiB is skipped with an error snack; none when nothing is
// left. A file that cannot be read raises files::ReadError.
QCoro::Task<std::optional<QList<UploadFile>>> pickImages(QWidget* context, bool multiple = true);

// What the picker shows: the files chosen (none when cancelled). Tests
// install their own; the default is a file dialog that runs without a
// nested event loop.
using FilePicker = std::function<QCoro::Task<std::optional<QList<files::PickedFile>>>(
    QWidget* context, QStringList extensions, bool multiple)>;
void setFilePicker(FilePicker picker);

} // namespace forms

// A label above a control and a help text below it: the frame of every form field.
class FormField : public QWidget {
    Q_OBJECT
public:
    FormField(const QString& label, std::optional<QString> hint, int hintLines, QWidget* parent = nullptr);
    void setControl(QWidget* control);
    void setError(const QString& error);
    QString label() const;
    QLabel* hintLabel() const { return m_hint; }

private:
    QVBoxLayout* m_column;
    QLabel* m_label;
    QLabel* m_hint;
    QLabel* m_error;
};

class FormColumn final : public QWidget {
    Q_OBJECT
public:
    explicit FormColumn(const QList<QWidget*>& rows = {}, int gap = 12, QWidget* parent = nullptr);
    void addRow(QWidget* row);

private:
    QVBoxLayout* m_column;
};

class ChoiceField final : public FormField {
    Q_OBJECT
public:
    using Items = std::vector<std::pair<QString, QString>>; // value -> text, in order

    ChoiceField(const QString& label, std::optional<QString> hint, std::optional<QString> value, Items items,
                std::function<void(QString)> onChanged, QWidget* parent = nullptr);

    // A value set from outside shows at once; one not among the items shows empty.
    void setValue(std::optional<QString> value);
    std::optional<QString> shownValue() const;
    QComboBox* combo() const { return m_combo; }

private:
    QComboBox* m_combo;
    Items m_items;
    std::function<void(QString)> m_onChanged;
    bool m_settingValue = false;
};

class TimeField final : public FormField {
    Q_OBJECT
public:
    TimeField(const QString& label, QString value, std::function<void(QString)> onChanged, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const { return m_value; }
    // Where the picker starts for a value: "7:5" -> 07:05, "x:30" -> 12:30,
    // anything else (and hours or minutes out of range) -> 12:00.
    static QTime pickerStart(const QString& value);
    // "07:05".
    static QString format(QTime time);
    // Opens the 24-hour picker; a confirmed time is reported, a cancelled one not.
    void openPicker();
    QToolButton* endButton() const { return m_end; }
    QLineEdit* display() const { return m_display; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QString m_value;
    std::function<void(QString)> m_onChanged;
    QLineEdit* m_display;
    QToolButton* m_end;
};

class RoomChipsField final : public FormField {
    Q_OBJECT
public:
    RoomChipsField(const QString& label, const QString& hint, QStringList allRooms, QStringList selected,
                   std::function<void(QStringList)> onChanged, QWidget* parent = nullptr);

    void setSelected(QStringList selected);
    QStringList selected() const { return m_selected; }
    // The dialog's answer: the rooms of all in the working selection in the
    // order of all, then the previous choices that are not rooms any more.
    static QStringList result(const QStringList& all, const QStringList& working, const QStringList& previous);
    // select_all: clears when everything is chosen, else chooses everything.
    static QStringList toggleAll(const QStringList& all, const QStringList& working);
    void openDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshChips();
    QStringList m_all;
    QStringList m_selected;
    std::function<void(QStringList)> m_onChanged;
    QWidget* m_box;
    FlowLayout* m_chips;
};

class ImagesField final : public QWidget {
    Q_OBJECT
public:
    ImagesField(QStringList existing, QList<UploadFile> picked, std::function<void(QList<UploadFile>)> onPick,
                std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);

    void setImages(QStringList existing, QList<UploadFile> picked);
    int thumbnailCount() const;
    bool showsReplaceNote() const;
    // What a tap on the add tile does.
    void pick();

private:
    void rebuild();
    QStringList m_existing;
    QList<UploadFile> m_picked;
    std::function<void(QList<UploadFile>)> m_onPick;
    QLabel* m_caption;
    QWidget* m_thumbs;
    FlowLayout* m_flow;
    QLabel* m_note;
    bool m_picking = false;
};
