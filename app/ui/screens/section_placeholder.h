#pragma once
// The body of a home-shell section whose screen is not part of this version
// yet: the section's header and an empty state that says so. It loads
// nothing and keeps no data; the section's own screen replaces it.
#include <QString>
#include <QWidget>

class AppState;
class EmptyState;
class ScreenHeader;

namespace shell {

class SectionPlaceholder final : public QWidget {
    Q_OBJECT
public:
    // titleKey: the text key of the section's name; icon: the section's glyph.
    SectionPlaceholder(AppState& state, QString titleKey, QString icon, QWidget* parent = nullptr);

    ScreenHeader* header() const { return m_header; }
    EmptyState* emptyState() const { return m_empty; }

private:
    void retranslate();

    QString m_titleKey;
    ScreenHeader* m_header;
    EmptyState* m_empty;
};

} // namespace shell
