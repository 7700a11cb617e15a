#pragma once
// The parts of the "plan" answer that PlanDetails leaves out (the periods
// that can be paid, extra storage, the assistant's balance and the plan's
// own extras), and the account's hotels of "objects" with their prices.
// Every field is read afresh from its answer: a missing or ill-typed key
// gives the default written beside it, never an earlier value.
#include "models/json.h"
#include "models/time.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace models {

// One period that can be paid: its length and discount, and its prices.
struct PayPeriod {
    qint64 months = 1;
    qint64 off = 0; // percent
    double amount = 0.0; // to pay for the whole period
    double full = 0.0;   // without the period's discount

    static PayPeriod fromJson(const Json& v);
};

// The four periods a group payment offers when the service names none.
QList<PayPeriod> builtInGroupPeriods();

// A pack of extra storage; none where the answer gave no integer.
struct StoragePack {
    std::optional<qint64> mb;
    std::optional<qint64> price;

    static StoragePack fromJson(const Json& v);
    // Both are positive integers: only such a pack can be bought.
    bool offerable() const { return mb && price && *mb > 0 && *price > 0; }
    // The size in gigabytes, to the nearest whole number (a half goes up).
    qint64 gigabytes() const;
};

struct StorageInfo {
    bool present = false; // "storage" was a non-empty object
    bool unlimited = false;
    double usedMb = 0.0;
    qint64 maxMb = 0;
    QList<StoragePack> packs; // offerable ones only, in the answer's order

    static StorageInfo fromJson(const Json& v);
};

// The assistant's balance, all amounts in dollars.
struct AiBalance {
    bool present = false; // "ai" was a non-empty object
    bool on = false;
    double balance = 0.0;
    double spentMonth = 0.0;
    double free = 0.0;
    double freeLeft = 0.0;
    double paidLeft = 0.0;
    std::optional<Time> renews;
    QList<qint64> packs; // top-up amounts above 0, in the answer's order

    static AiBalance fromJson(const Json& v);
    // The warning at the top of the plan page: on, and nothing left.
    bool empty() const { return on && !(balance > 0); }
};

// What the plan page reads of the answer beyond PlanDetails.
struct PlanExtras {
    QString currency = QStringLiteral("$");
    bool exclusive = false;
    double discount = 0.0;
    bool graceUsed = false;
    bool graceAvailable = false;
    std::optional<QString> description;
    std::optional<QString> descriptionRu;
    QList<PayPeriod> periods;
    StorageInfo storage;
    qint64 objects = 1;
    AiBalance ai;

    static PlanExtras fromJson(const Json& answer);
    // The description in a language: "description_ru" for "ru" (no
    // fallback), else "description".
    QString descriptionIn(const QString& lang) const;
};

// One hotel of the account.
struct HotelObject {
    qint64 id = 0;
    qint64 rooms = 0;
    qint64 requests = 0;
    qint64 done = 0;
    QString name;
    QString plan; // "exclusive" marks an individual plan
    QString planRu;
    bool main = false;
    bool current = false;
    bool trial = false;
    bool expired = false;
    std::optional<Time> until;
    double monthly = 0.0;
    double score = 0.0;
    QMap<qint64, double> amounts; // months -> price of that period

    static HotelObject fromJson(const Json& v);
    double amountFor(qint64 months) const { return amounts.value(months, 0.0); }
};

// The "objects" answer.
struct HotelObjects {
    QList<HotelObject> objects;
    QList<PayPeriod> periods;
    bool canAdd = false;
    QString gate;
    qint64 max = 25;
    qint64 setupDays = 3;
    QString currency = QStringLiteral("$");

    static HotelObjects fromJson(const Json& answer);
};

} // namespace models
