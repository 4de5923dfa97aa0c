#pragma once
#include <functional>

// The device's short vibration that confirms a read. A desktop has no vibrator: it beeps.
class Vibration
{
public:
    static void vibrate();
    // What vibrate() does instead (tests count it); null returns to the beep.
    static void setHandler(std::function<void()> handler);
};
