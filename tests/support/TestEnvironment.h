#pragma once
#include <QString>

namespace testing_support {
// A clean, isolated world for each test class: a private settings file, the C locale,
// Rome time, zero-length animations and the platform seams replaced by recorders.
class TestEnvironment
{
public:
    static void setUpProcess();
    static void setUpClass();
    // The folder where screen grabs land (BREVAN_GRAB_DIR, else a temporary folder).
    static QString grabDirectory();
    // The local network probe sees only a loopback interface and its sender sends nothing: in
    // force from the start of every test binary; tests that look at the probe put it back.
    static void isolateNetworkProbe();
};
}
