#include "ui/screens/section_frame.h"

#include "ui/theme.h"
#include "ui/widgets/screen_header.h"

#include <QVBoxLayout>
#include <QWidget>

SectionFrame::SectionFrame(QWidget* screen, const QString& name) : m_screen(screen)
{
    screen->setObjectName(name);
    screen->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(screen);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_header = new ScreenHeader(QString(), screen);
    col->addWidget(m_header);
    auto* bodyHost = new QWidget(screen);
    m_bodyLayout = new QVBoxLayout(bodyHost);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(bodyHost, 1);
}

void SectionFrame::setBody(QWidget* body)
{
    m_body = body;
    if (body && m_bodyLayout->indexOf(body) < 0)
        m_bodyLayout->addWidget(body);
}

void SectionFrame::applyPageColor()
{
    QPalette pal = m_screen->palette();
    pal.setColor(QPalette::Window, ThemeX::cc().pageBg);
    m_screen->setPalette(pal);
}

int SectionFrame::columnsFor(int width) { return width >= 1100 ? 3 : width >= 720 ? 2 : 1; }
