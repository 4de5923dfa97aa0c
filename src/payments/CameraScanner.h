#pragma once
class QObject;
class ViewController;

// Pushes the camera scanner ("scannerViewController" of the screen's storyboard, "Main" when it
// has none) over `screen` as a reading tool, setting by property its "delegate" (`reader`, a
// QObject that implements ScannerViewControllerDelegate) and "isSlideButtonVisible" (false).
// False when the scanner is not registered or the screen is in no navigation stack.
bool pushCameraScanner(ViewController* screen, QObject* reader);
