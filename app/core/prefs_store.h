#pragma once
// The per-user preferences store: one JSON object of booleans, integers and
// texts in a file of the application's data folder, held in memory and
// rewritten whole, atomically, on every change.
//
// Reads never touch the disk. A write that cannot reach the disk is logged and
// still takes effect in memory for the running session, so a full disk never
// turns a click into an error.
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class PrefsStore final {
public:
    enum class OpenError {
        None,
        // The file is there but could not be read (rights, a read error, not a
        // regular file). It may pass, so the file must be left alone.
        Unreadable,
        // The file was read but is not a JSON object: it will never parse.
        Corrupt,
    };

    struct OpenResult {
        std::shared_ptr<PrefsStore> store; // set when error is None
        OpenError error = OpenError::None;
        QString message;
    };

    static constexpr const char* fileName = "preferences.json";

    // Opens the store kept in "<folder>/preferences.json". A missing file or
    // folder is a fresh, empty store (the folder is made, owner-only).
    static OpenResult open(const QString& folder);
    // A store that lives in memory only; its writes end with the process.
    static std::shared_ptr<PrefsStore> inMemory();

    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    bool isPersistent() const { return !m_path.isEmpty(); }
    // "<folder>/preferences.json"; empty for the in-memory store.
    const QString& filePath() const { return m_path; }

    bool contains(const QString& key) const;
    // The key's value when it is there and of that kind; nothing otherwise, so
    // a value of another kind reads as a missing key and gets the default.
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;

    // Each write changes the value in memory and then saves the whole file.
    // Returns whether the change reached the disk (always true in memory).
    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, qint64 value);
    bool setString(const QString& key, const QString& value);
    bool remove(const QString& key);

private:
    PrefsStore(QString path, nlohmann::ordered_json values);

    const nlohmann::ordered_json* find(const QString& key) const;
    bool save();

    QString m_path;
    nlohmann::ordered_json m_values;
};
