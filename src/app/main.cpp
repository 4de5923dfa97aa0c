#include "platform/Analytics.h"
#include "platform/Resources.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevan"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    initBrevanResources();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Brevan"));
    window.resize(1180, 820);
    window.show();

    Analytics::start();
    Analytics::logEvent(QStringLiteral("app_start"));
    return app.exec();
}
