#pragma once
// Test classes register themselves here; one binary per test folder runs them all.
//
//   class AlertTests : public QObject { Q_OBJECT private Q_SLOTS: void ...(); };
//   BREVAN_TEST(AlertTests)
//
// Run one class:  test_platform AlertTests [QtTest options]

#include <QObject>
#include <functional>
#include <memory>

namespace testing_support {
using TestFactory = std::function<std::unique_ptr<QObject>()>;
bool registerTest(const char* name, TestFactory factory);
}

#define BREVAN_TEST(Class)                                                                   \
    static const bool Class##_registered = ::testing_support::registerTest(                  \
        #Class, [] { return std::unique_ptr<QObject>(new Class); });
