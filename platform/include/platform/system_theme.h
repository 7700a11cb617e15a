#pragma once
// Whether the user prefers dark applications, as the desktop says, and when
// that changes. An unreadable preference is "unknown": the title bar then
// keeps what it has.
#include <QObject>

#include <optional>

namespace platform {

class SystemTheme : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True for dark, false for light, none when the desktop does not say.
    virtual std::optional<bool> prefersDark() const = 0;

signals:
    void changed();
};

} // namespace platform
