#pragma once
#include <QColor>
#include <QSizeF>
#include <optional>

// Process-wide settings of every slide-out container, read at the moment of use. Only the
// containers' panel-width operations write to them (and tests, through restoreDefaults()).
class SlideMenuOptions
{
public:
    SlideMenuOptions() = delete;

    static inline double leftPanelWidth = 270.0;
    // Where a pan may pull the closed left panel out; none: anywhere.
    static inline std::optional<double> leftEdgeStripWidth = 16.0;
    // Scale of the main screen while a panel is fully open.
    static inline double contentScale = 1.0;
    static inline double dimmingOpacity = 0.5;
    // The main screen moves sideways with the panel instead of being scaled.
    static inline bool contentFollowsPanel = false;
    static inline double panelShadowOpacity = 0.0;
    static inline double panelShadowRadius = 0.0;
    static inline QSizeF panelShadowOffset = QSizeF(0.0, 0.0);
    static inline bool leftEdgePanEnabled = true;
    // Seconds of an open or close not driven by a flick.
    static inline double slideDuration = 0.2;
    static inline double rightPanelWidth = 270.0;
    static inline std::optional<double> rightEdgeStripWidth = 16.0;
    static inline bool rightEdgePanEnabled = true;
    static inline bool coverStatusBar = true;
    // A slow release closes a panel that shows at most this width.
    static inline double returnThresholdWidth = 44.0;
    static inline bool recognizeSimultaneously = true;
    // Taken when a container builds its views.
    static inline QColor dimmingColor = QColor(Qt::black);

    static void restoreDefaults();
};
