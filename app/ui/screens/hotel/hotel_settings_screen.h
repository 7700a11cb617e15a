#pragma once
// The owner's hotel settings: the view of HotelSettingsState (app/state).
// Eleven cards of settings that each save themselves the moment they
// change (choices, texts, colours, chips, uploads), the guest design card,
// the stored files and the account's security. Rows come and go with the
// choices they depend on; every row is built once and lives as long as
// the page, so typed text and pending saves survive.
#include "ui/widgets/navigator.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <tuple>

class AppState;
class ChoiceField;
class ColorSetting;
class GuestDesignCard;
class HotelSettingsState;
class QAbstractButton;
class QLabel;
class QPushButton;
class SectionPage;
class TextSetting;
class TitledCard;
struct TextSettingOptions;

class HotelSettingsScreen final : public ui::Page {
    Q_OBJECT
public:
    explicit HotelSettingsScreen(AppState& app, QWidget* parent = nullptr);
    // The cards go before the state: their saves on leaving still reach it.
    ~HotelSettingsScreen() override;

    HotelSettingsState* state() const { return m_state; }
    SectionPage* page() const { return m_page; }
    // The guest design card while the cards show, else nullptr.
    GuestDesignCard* designCard() const { return m_design; }
    // A setting's row (its control), nullptr for none; shown() as the rules say.
    QWidget* row(const QString& name) const { return m_rowWidgets.value(name); }
    bool rowShown(const QString& name) const;
    ChoiceField* choice(const QString& name) const;
    TextSetting* text(const QString& name) const;
    ColorSetting* color() const { return m_color; }
    // The cards in order, keyed by their title's text key.
    TitledCard* card(const QString& key) const { return m_cards.value(key); }
    // The subtitle of the cards whose subtitle follows the data ("guest_langs", "storage").
    QString subtitle(const QString& card) const;
    // The chip of a guest language, nullptr for none.
    QAbstractButton* langChip(const QString& code) const;
    QPushButton* logoButton() const { return m_logoButton; }
    QPushButton* backgroundButton() const { return m_bgButton; }

    // Picks one image and sends it for a setting.
    QCoro::Task<> upload(QString name);
    // Asks twice, then deletes the stored files.
    QCoro::Task<> clearStorage();
    // The password dialog, its checks, then the change.
    QCoro::Task<> changePassword();
    // Asks, then ends the web sessions.
    QCoro::Task<> endWebSessions();

    // The password dialog's answer: current, new and repeated, as typed.
    using PasswordInput = std::tuple<QString, QString, QString>;
    static QCoro::Task<std::optional<PasswordInput>> askPassword(QWidget* context);

private:
    struct Row {
        QString name;
        QWidget* widget;
        std::function<bool()> shown;
        std::function<void()> refresh;
    };

    void buildUi();
    void buildCards();
    void wire();
    void redraw();
    void syncDesignCard();
    TitledCard* addCard(const QString& key, std::optional<QString> subtitle, const QString& icon);
    void addRow(TitledCard* card, const QString& name, QWidget* widget, std::function<bool()> shown = {},
                std::function<void()> refresh = {});
    ChoiceField* addChoice(TitledCard* card, const QString& name, const QString& label,
                           std::vector<std::pair<int, QString>> options, int def = 0,
                           std::optional<QString> hint = std::nullopt, std::function<bool()> shown = {});
    TextSetting* addText(TitledCard* card, const QString& name, const QString& label, TextSettingOptions options,
                         std::function<bool()> shown = {});
    QWidget* buildLangs(TitledCard* card);

    AppState& m_app;
    HotelSettingsState* m_state;
    SectionPage* m_page = nullptr;
    QList<QWidget*> m_blocks;
    QHash<QString, TitledCard*> m_cards;
    QHash<QString, QLabel*> m_subtitles;
    QList<Row> m_rows;
    QHash<QString, QWidget*> m_rowWidgets;
    GuestDesignCard* m_design = nullptr;
    int m_designIndex = 1;
    ColorSetting* m_color = nullptr;
    QPushButton* m_logoButton = nullptr;
    QPushButton* m_bgButton = nullptr;
    QHash<QString, QAbstractButton*> m_langChips;
};
