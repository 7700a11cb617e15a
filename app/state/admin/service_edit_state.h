#pragma once
// What the paid service editor holds and sends, without a widget: the name,
// description, price, the photos picked, whether the guest picks a date and
// time, the quantity limit with the rooms it applies to, and the rooms that
// do not offer the service. A save checks the name and the price, then sends
// "add-service" or "edit-service": JSON, or a form when photos go along.
#include "base/upload_file.h"
#include "models/hotel_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <utility>

class AppState;

class ServiceEditState final : public QObject {
    Q_OBJECT
public:
    // What the form holds, as typed.
    struct Values {
        QString name;
        QString description;
        QString price;
        QString max = QStringLiteral("0");
        bool withDate = false;
        bool limit = false;
        QStringList exclude;
        QStringList maxRooms;
    };

    // service: the one edited, none for a new one; rooms: every room of the
    // hotel; currency: shown after the price.
    ServiceEditState(AppState& app, std::optional<models::HotelService> service, QStringList rooms,
                     QString currency, QObject* parent = nullptr);

    const std::optional<models::HotelService>& service() const { return m_service; }
    const QStringList& rooms() const { return m_rooms; }
    const QString& currency() const { return m_currency; }
    Values& values() { return m_values; }
    const Values& values() const { return m_values; }
    const QList<UploadFile>& photos() const { return m_photos; }
    void setPhotos(QList<UploadFile> photos);
    // Shows or hides the limit's fields; what they hold stays.
    void setLimit(bool on);
    bool saving() const { return m_saving; }

    // What the leave guard compares, in order: the texts of name,
    // description, price and maximum, the two switches, the two room lists
    // and the number of photos picked.
    models::Json snapshot() const;

    // The key of the first check that fails ("name_required",
    // "price_invalid"), empty when both pass.
    static QString check(const Values& values);
    // The operation and its parameters in the order the server reads them;
    // none when the price does not read (check first).
    static std::optional<std::pair<QString, models::Json>> request(const std::optional<models::HotelService>& service,
                                                                   const Values& values);

    // Checks, then sends; true once the server took it. A failed check comes
    // as checkFailed with its text key, a refusal as failed(); nothing is sent
    // while a save runs.
    QCoro::Task<bool> save();

signals:
    void changed();
    void failed(std::exception_ptr error);
    void checkFailed(const QString& key);

private:
    AppState& m_app;
    std::optional<models::HotelService> m_service;
    QStringList m_rooms;
    QString m_currency;
    Values m_values;
    QList<UploadFile> m_photos;
    bool m_saving = false;
};
