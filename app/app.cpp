#include "app.h"

#include "core/assets.h"
#include "ui/widgets/splash.h"

#include <QStackedLayout>

namespace tavio {

TavioApp::TavioApp(QWidget* parent) : QWidget(parent), m_layout(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("tavio_app"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void TavioApp::rebuild()
{
    // Until the session exists there is only the booting state: the splash.
    if (m_page && m_page->objectName() == QLatin1String("splash"))
        return;
    auto* page = new Splash(assets::path(QStringLiteral("assets/icon/logo.png")), this);
    if (m_page) {
        m_layout->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = page;
    m_layout->addWidget(page);
    m_layout->setCurrentWidget(page);
}

} // namespace tavio
