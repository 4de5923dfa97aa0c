#pragma once

class QWidget;
class Window;

// The key window and its level above the other windows (the tablet's window levels). A desktop has
// no status bar to cover: the level is kept on the window for whoever asks.
namespace WindowLevel {
constexpr double Normal = 0.0;
constexpr double StatusBar = 1000.0;

// The active main window; else the shown one; null when there is none.
Window* keyWindow();
double level(const QWidget* window);
void setLevel(QWidget* window, double level);
}
