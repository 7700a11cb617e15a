#pragma once
// The photos of a record: the ones it has (from the image source) or the
// ones just picked, and a tile to pick others with the file picker.
#include "base/upload_file.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class FlowLayout;
class QLabel;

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
