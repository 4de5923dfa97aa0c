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

std::map<std::string, RoleMain>& roles()
{
    static std::map<std::string, RoleMain> parts;
    return parts;
}

bool registerTest(const char* name, TestFactory factory)
{
    registry()[name] = std::move(factory);
    return true;
}

bool registerRole(const char* name, RoleMain role)
{
    roles()[name] = std::move(role);
    return true;
}
}

int main(int argc, char** argv)
{
    // A second process of a test: its role runs instead of the tests, before any application
    // object, as a program's own main would.
    if (argc > 2 && std::string(argv[1]) == "--role") {
        const auto role = testing_support::roles().find(argv[2]);
        if (role == testing_support::roles().end()) {
            std::fprintf(stderr, "no role named %s\n", argv[2]);
            return 2;
        }
        return role->second(argc, argv);
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    testing_support::TestEnvironment::setUpProcess();

    QStringList args = app.arguments();
    // The classes to run: one, or several named with commas between them (run in the order
    // the registry holds them, in one process); all when none is named.
    QStringList only;
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-'))) {
        only = args.takeAt(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }

    int failures = 0;
    int ran = 0;
    for (auto& [name, factory] : testing_support::registry()) {
        if (!only.isEmpty() && !only.contains(QString::fromStdString(name)))
            continue;
        testing_support::TestEnvironment::setUpClass();
        std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), args) != 0 ? 1 : 0;
        ++ran;
    }
    if (ran == 0) {
        std::fprintf(stderr, "no test class named %s\n", qPrintable(only.join(QLatin1Char(','))));
        return 2;
    }
    std::printf("%d test classes, %d failed\n", ran, failures);
    return failures == 0 ? 0 : 1;
}
