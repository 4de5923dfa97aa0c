// A signature as staff draw it: a stroke across the pad with the finger, then Save.
#pragma once

#include "ui/SignatureWriterViewController.h"

#include <QtTest>

inline void signOnPad(SignatureWriterViewController* pad)
{
    SignatureSurface* surface = pad->surface();
    const int y = surface->height() / 2;
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(20, y));
    for (int x = 40; x < 300; x += 20)
        QTest::mouseMove(surface, QPoint(x, y + (x % 40 == 0 ? -15 : 15)));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(300, y));
    QVERIFY(!surface->isEmpty());
    pad->saveImage();
}
