#pragma once
// Test classes register themselves here; one binary per test folder runs them all.
//
//   class AlertTests : public QObject { Q_OBJECT private Q_SLOTS: void ...(); };
//   BREVAN_TEST(AlertTests)
//
// Run one class:  test_platform AlertTests [QtTest options]
// Run several in one process, in the registry's order:  test_e2e LoyaltyTests,MoneyTests
//
// A binary may also play a part other than running tests, for a test that needs a second
// process (the till the end-to-end tests kill): a role runs instead of the tests when the
// binary is started as  test_e2e --role <name> [arguments], before any application object.
//
//   int tillMain(int argc, char** argv) { ... }
//   BREVAN_TEST_ROLE(till, tillMain)

#include <QObject>
#include <functional>
#include <memory>

namespace testing_support {
using TestFactory = std::function<std::unique_ptr<QObject>()>;
bool registerTest(const char* name, TestFactory factory);
using RoleMain = std::function<int(int argc, char** argv)>;
bool registerRole(const char* name, RoleMain role);
}

#define BREVAN_TEST(Class)                                                                   \
    static const bool Class##_registered = ::testing_support::registerTest(                  \
        #Class, [] { return std::unique_ptr<QObject>(new Class); });

#define BREVAN_TEST_ROLE(Name, Function)                                                     \
    static const bool Name##_role_registered = ::testing_support::registerRole(#Name, Function);
