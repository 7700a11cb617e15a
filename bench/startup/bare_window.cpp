// The yardstick of the start-up benchmark: a bare Qt 6 Widgets window of the
// same title and size as the program's, with a label and a field, and
// nothing else.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tavio"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Sign in")));
    layout->addWidget(new QLineEdit());
    layout->addStretch();
    window.resize(1360, 860);
    window.show();
    return app.exec();
}
