#pragma once
// The helpers editing pages share: the two price helpers and the file picker
// for images. The fields have a file each: form_field.h (the frame and the
// column), choice_field.h, time_field.h, room_chips_field.h, images_field.h,
// text_setting.h (the field that saves itself); discard_guard.h guards
// against leaving with unsaved edits.
#include "base/files.h"
#include "base/upload_file.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

namespace forms {

// As models::priceText and models::parsePrice (the forms' names for them).
QString priceText(double value);
std::optional<double> parsePrice(const QString& text);

// Lets only digits, "." and "," be typed into a price or amount field.
void decimalOnly(QLineEdit* edit);
// Muted texts inside a field: a prefix before its text ("+"), a suffix after
// it (a currency); an empty one is left out.
void addAffixes(QLineEdit* edit, const QString& suffix, const QString& prefix = {});

// The system's file dialog for images (jpg, jpeg, png, gif), one or several.
// Each file over 8 MiB is skipped with an error snack; none when nothing is
// left. A file that cannot be read raises files::ReadError.
QCoro::Task<std::optional<QList<UploadFile>>> pickImages(QWidget* context, bool multiple = true);

// The files the user picks with the picker in force (the system's file
// dialog unless a test installed one) among files of these extensions; none
// when the user picks nothing.
QCoro::Task<std::optional<QList<files::PickedFile>>> pickFiles(QWidget* context, QStringList extensions,
                                                               bool multiple);

// What the picker shows: the files chosen (none when cancelled). Tests
// install their own; the default is a file dialog that runs without a
// nested event loop.
using FilePicker = std::function<QCoro::Task<std::optional<QList<files::PickedFile>>>(
    QWidget* context, QStringList extensions, bool multiple)>;
void setFilePicker(FilePicker picker);

// The system's dialog for saving a file, opened in the user's downloads
// folder with a proposed name (made a safe bare name first); it asks before
// replacing a file. The path chosen, none when cancelled.
QCoro::Task<std::optional<QString>> pickSavePath(QWidget* context, QString proposedName);

// What pickSavePath shows: tests install their own; the default is the file
// dialog, without a nested event loop.
using SavePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString proposedName)>;
void setSavePicker(SavePicker picker);

} // namespace forms
