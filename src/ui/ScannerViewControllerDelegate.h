#pragma once
#include <QString>
#include <functional>

// Receives each code the camera scanner reads when a screen uses it as a reading tool. The
// capture is paused when the call is made; the receiver decides what follows: as a rule it pops
// the scanner, or it calls `restartCapture` to scan again (which does nothing when the scanner
// has no camera).
class ScannerViewControllerDelegate
{
public:
    virtual ~ScannerViewControllerDelegate() = default;
    virtual void codeScanned(const QString& code, const std::function<void()>& restartCapture) = 0;
};
