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
};
}
