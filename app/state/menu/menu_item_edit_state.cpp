/*
 * Backs the form that adds or edits one dish or drink. The constructor copies the item into
 * m_values, with price and volume as text, and the form's changes go to that copy. save() runs
 * check(), lets request() turn the values into an operation with parameters, and sends them with
 * the photos. m_surcharges runs parallel to the option groups and keeps each surcharge as it was
 * typed, which the parsed price alone could not give back; the calls that add or remove groups and
 * choices change both lists together.
 */
#include "state/menu/menu_item_edit_state.h"

#include "models/amounts.h"
#include "models/coerce.h"
#include "state/app_state.h"

#include <QPointer>


using models::EditorItem;
using models::Json;
using models::OptionGroup;

using models::parsePrice;
using models::priceText;

MenuItemEditState::MenuItemEditState(AppState& app, std::optional<EditorItem> item, bool drinks,
                                     models::MenuEditorData data, QObject* parent)
    : QObject(parent), m_app(app), m_item(std::move(item)), m_drinks(drinks), m_data(std::move(data))
{
    m_cats = m_data.categories;
    if (m_item) {
        m_values.name = m_item->name;
        m_values.description = m_item->description;
        m_values.price = priceText(m_item->price);
        // A volume of 0 or less shows as an empty field.
        m_values.volume = m_item->volume > 0 ? priceText(m_item->volume) : QString();
        m_values.unit = m_item->unit;
        m_values.category = m_item->category;
        m_values.forBar = m_item->forBar;
        m_values.exclude = m_item->excludeRooms;
        // Copies through JSON: the item itself is never changed.
        for (const OptionGroup& g : m_item->options)
            m_values.options.append(OptionGroup::fromJson(g.toJson()));
    } else {
        // A new item starts in the first category. Without one it gets 0, and check() then refuses
        // a dish until a category is made.
        m_values.category = m_cats.isEmpty() ? 0 : m_cats.first().id;
    }
    // One list of texts per group and one text per choice, at the same indexes as the options.
    for (const OptionGroup& g : m_values.options) {
        QStringList texts;
        for (const models::OptionItem& c : g.items)
            texts << surchargeShown(c.price);
        m_surcharges << texts;
    }
}

QStringList MenuItemEditState::units() const
{
    return m_data.units.isEmpty() ? defaultUnits() : m_data.units;
}

const QStringList& MenuItemEditState::defaultUnits()
{
    static const QStringList units = {QStringLiteral("g"),  QStringLiteral("kg"),  QStringLiteral("ml"),
                                      QStringLiteral("l"),  QStringLiteral("oz"),  QStringLiteral("pcs"),
                                      QStringLiteral("portion")};
    return units;
}

void MenuItemEditState::setPhotos(QList<UploadFile> photos)
{
    m_photos = std::move(photos);
    emit changed();
}

// Two snapshots are equal when the form holds the same values. Texts count as typed, so "5" and
// "5.0" differ, while photos count only by their number.
Json MenuItemEditState::snapshot() const
{
    Json groups = Json::array();
    for (const OptionGroup& g : m_values.options)
        groups.push_back(g.toJson());
    Json exclude = Json::array();
    for (const QString& room : m_values.exclude)
        exclude.push_back(room.toStdString());
    return Json::array({m_values.name.toStdString(), m_values.description.toStdString(),
                        m_values.price.toStdString(), m_values.volume.toStdString(), m_values.unit.toStdString(),
                        m_values.category, m_values.forBar, exclude, groups, qint64(m_photos.size())});
}

QString MenuItemEditState::surchargeShown(double price)
{
    return price == 0 ? QString() : priceText(price);
}

void MenuItemEditState::addGroup()
{
    m_values.options.append(OptionGroup{});
    // Sized from the new group itself, so the texts match whatever choices a default group starts
    // with.
    m_surcharges.append(QStringList(int(m_values.options.last().items.size()), QString()));
}

void MenuItemEditState::removeGroup(int group)
{
    if (group < 0 || group >= m_values.options.size())
        return;
    m_values.options.removeAt(group);
    // The texts can be fewer than the groups when the options were set from outside, so they need
    // a bounds check of their own.
    if (group < m_surcharges.size())
        m_surcharges.removeAt(group);
}

void MenuItemEditState::addChoice(int group)
{
    if (group < 0 || group >= m_values.options.size())
        return;
    m_values.options[group].items.append(models::OptionItem{});
    if (group < m_surcharges.size())
        m_surcharges[group].append(QString());
}

void MenuItemEditState::removeChoice(int group, int choice)
{
    if (group < 0 || group >= m_values.options.size())
        return;
    QList<models::OptionItem>& items = m_values.options[group].items;
    // The last choice of a group stays, since optionsValid() refuses a group without choices.
    if (items.size() < 2 || choice < 0 || choice >= items.size())
        return;
    items.removeAt(choice);
    if (group < m_surcharges.size() && choice < m_surcharges[group].size())
        m_surcharges[group].removeAt(choice);
}

void MenuItemEditState::setSurcharge(int group, int choice, const QString& text)
{
    if (group < 0 || group >= m_values.options.size() || choice < 0 ||
        choice >= m_values.options[group].items.size())
        return;
    // Text that does not parse is stored as -1, which optionsValid() refuses. A mistyped surcharge
    // therefore blocks saving and is not sent as free of charge.
    m_values.options[group].items[choice].price = parsePrice(text).value_or(-1);
    // Missing entries are filled with empty texts so that the index below exists.
    while (m_surcharges.size() <= group)
        m_surcharges.append(QStringList());
    QStringList& texts = m_surcharges[group];
    while (texts.size() <= choice)
        texts.append(QString());
    texts[choice] = text;
}

QString MenuItemEditState::surchargeText(int group, int choice) const
{
    if (group < 0 || group >= m_values.options.size() || choice < 0 ||
        choice >= m_values.options[group].items.size())
        return {};
    const double price = m_values.options[group].items[choice].price;
    if (group < m_surcharges.size() && choice < m_surcharges[group].size()) {
        const QString& typed = m_surcharges[group][choice];
        // Groups set from outside these calls leave texts of other choices.
        if (parsePrice(typed).value_or(-1) == price)
            return typed;
    }
    return surchargeShown(price);
}

bool MenuItemEditState::optionsValid(const QList<OptionGroup>& groups)
{
    for (const OptionGroup& g : groups) {
        if (g.name.trimmed().isEmpty() || g.items.isEmpty())
            return false;
        // Written as a negated comparison so that a price that is not a number is refused too; a
        // plain test for less than 0 would let it pass.
        for (const models::OptionItem& c : g.items)
            if (c.name.trimmed().isEmpty() || !(c.price >= 0))
                return false;
    }
    return true;
}

// Returns the code of the first rule broken, or an empty string when the form can be sent. Drinks
// skip the category and volume rules because request() sends neither for them.
QString MenuItemEditState::check() const
{
    if (m_values.name.trimmed().isEmpty())
        return QStringLiteral("name_required");
    if (!parsePrice(m_values.price))
        return QStringLiteral("price_invalid");
    if (!optionsValid(m_values.options))
        return QStringLiteral("options_invalid");
    if (!m_drinks && m_cats.isEmpty())
        return QStringLiteral("category_needed");
    // A volume that does not read would be sent as nothing and erase the one stored.
    if (!m_drinks && !parsePrice(m_values.volume))
        return QStringLiteral("volume_invalid");
    return {};
}

QString MenuItemEditState::optionsText(const QList<OptionGroup>& groups)
{
    Json list = Json::array();
    for (const OptionGroup& g : groups)
        list.push_back(g.toJson());
    return QString::fromStdString(models::dumpJson(list));
}

// Works only from its arguments, so it tests the numbers again and does not rely on check() having
// run. Editing dish 12 gives "edit-menu" with "edit-menu": 12 and the name under "menu"; adding
// one gives "add-menu" and no id.
std::optional<std::pair<QString, Json>> MenuItemEditState::request(const std::optional<EditorItem>& item,
                                                                   bool drinks, const Values& v)
{
    const std::optional<double> price = parsePrice(v.price);
    const std::optional<double> volume = parsePrice(v.volume);
    if (!price || (!drinks && !volume))
        return std::nullopt;
    const QString kind = drinks ? QStringLiteral("drink") : QStringLiteral("menu");
    const QString op = (item ? QStringLiteral("edit-") : QStringLiteral("add-")) + kind;
    Json params = Json::object();
    if (item)
        params[op.toStdString()] = item->id;
    params[kind.toStdString()] = v.name.trimmed().toStdString();
    params["description"] = v.description.trimmed().toStdString();
    // The number is parsed and printed again, so the server gets one format however it was typed.
    params["price"] = priceText(*price).toStdString();
    // The options travel as JSON text inside a string parameter, not as a nested array.
    params["options"] = optionsText(v.options).toStdString();
    if (!drinks) {
        params["category"] = v.category;
        params["volume"] = priceText(*volume).toStdString();
        params["volume_unit"] = v.unit.toStdString();
        params["for_bar"] = v.forBar;
        // Rooms 101 and 102 are sent as "101,102"; an empty list is sent as an empty string.
        params["exclude_rooms"] = v.exclude.join(u',').toStdString();
    }
    return std::make_pair(op, params);
}

QCoro::Task<> MenuItemEditState::newCategory(QString name)
{
    name = name.trimmed();
    if (name.isEmpty())
        co_return;
    QPointer<MenuItemEditState> self(this);
    Json params = Json::object();
    params["category"] = name.toStdString();
    // Declared outside the try block because the id is read from it after the wait.
    Json answer;
    try {
        const QString op = QStringLiteral("add-category");
        Cabinet cabinet(m_app.api());
        answer = co_await cabinet.run(op, std::move(params));
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
        co_return;
    }
    // The form may have been closed while the request ran; from here on members are used.
    if (!self)
        co_return;
    // An answer without a positive id adds nothing and changes no selection.
    const qint64 id = models::asInt(models::member(answer, "id")).value_or(0);
    if (id <= 0)
        co_return;
    models::EditorCategory c;
    c.id = id;
    c.name = name;
    c.on = true;
    // The category is added to the form's own list without a new load, so everything already typed
    // stays as it is.
    m_cats.append(c);
    m_values.category = id;
    emit changed();
}

QCoro::Task<bool> MenuItemEditState::save()
{
    // A second call while a save is on its way sends nothing.
    if (m_busy)
        co_return false;
    const QString failedCheck = check();
    if (!failedCheck.isEmpty()) {
        emit checkFailed(failedCheck);
        co_return false;
    }
    // The parameters are built before the wait, so edits made while the request runs do not alter
    // what is sent.
    auto req = request(m_item, m_drinks, m_values);
    if (!req)
        co_return false;
    QPointer<MenuItemEditState> self(this);
    m_busy = true;
    emit changed();
    FileParts files;
    // The photo part is added even when no photo was chosen; its field name depends on the kind of
    // item.
    files.emplace_back(m_drinks ? QStringLiteral("drink-images[]") : QStringLiteral("menu-images[]"), m_photos);
    try {
        Cabinet cabinet(m_app.api());
        co_await cabinet.run(req->first, std::move(req->second), std::move(files));
    } catch (...) {
        if (self) {
            // Cleared before the signals, so that whoever redraws on them finds the form ready for
            // another try.
            m_busy = false;
            emit changed();
            emit failed(std::current_exception());
        }
        co_return false;
    }
    // If the form was closed during the wait the result is false, even though the server accepted
    // the save.
    co_return bool(self);
}
