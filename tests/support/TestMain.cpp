#include "TestRegistry.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <map>
#include <string>

namespace testing_support {
namespace {
std::map<std::string, TestFactory>& registry()
{
    static std::map<std::string, TestFactory> tests;
    return tests;
}
}

bool registerTest(const char* name, TestFactory factory)
{
    registry()[name] = std::move(factory);
    return true;
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    testing_support::TestEnvironment::setUpProcess();

    QStringList args = app.arguments();
    QString only;
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-'))) {
        only = args.takeAt(1);
    }

    int failures = 0;
    int ran = 0;
    for (auto& [name, factory] : testing_support::registry()) {
        if (!only.isEmpty() && only != QString::fromStdString(name))
            continue;
        testing_support::TestEnvironment::setUpClass();
        std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), args) != 0 ? 1 : 0;
        ++ran;
    }
    if (ran == 0) {
        std::fprintf(stderr, "no test class named %s\n", qPrintable(only));
        return 2;
    }
    std::printf("%d test classes, %d failed\n", ran, failures);
    return failures == 0 ? 0 : 1;
}
