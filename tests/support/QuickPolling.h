// Included before every test source (tests/support/CMakeLists.txt).
//
// QTRY_VERIFY, QTRY_COMPARE and their _WITH_TIMEOUT forms look at their condition again only
// every 50 ms: a test that waits on one after each tap (a reply, a screen, an alert) spends most
// of its time asleep, well after what it waits for has happened. Here they look every 5 ms, the
// events still processed in between as before; the timeouts stay as long (they count the time
// asked for, each pass taking at least that).
#pragma once

#include <QtCore/qglobal.h>
#include <QtTest/qtestcase.h>

// The loop as Qt 6.4 writes it (Debian 12's), with the shorter step; another Qt keeps its own.
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#undef QTRY_LOOP_IMPL
#define QTRY_LOOP_IMPL(expr, timeoutValue, step) \
    if (!(expr)) { \
        QTest::qWait(0); \
    } \
    (void)(step); \
    int qt_test_i = 0; \
    for (; qt_test_i < timeoutValue && !(QTest::runningTest() && QTest::currentTestFailed()) && !(expr); \
         qt_test_i += 5) { \
        QTest::qWait(5); \
    }
#endif
