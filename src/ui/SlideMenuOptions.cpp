/*
 * Puts each setting back to the value it is declared with in the header. The defaults stand in
 * both places, so a changed default must be changed in both.
 */
#include "ui/SlideMenuOptions.h"

void SlideMenuOptions::restoreDefaults()
{
    leftPanelWidth = 270.0;
    leftEdgeStripWidth = 16.0;
    contentScale = 1.0;
    dimmingOpacity = 0.5;
    contentFollowsPanel = false;
    panelShadowOpacity = 0.0;
    panelShadowRadius = 0.0;
    panelShadowOffset = QSizeF(0.0, 0.0);
    leftEdgePanEnabled = true;
    slideDuration = 0.2;
    rightPanelWidth = 270.0;
    rightEdgeStripWidth = 16.0;
    rightEdgePanEnabled = true;
    coverStatusBar = true;
    returnThresholdWidth = 44.0;
    recognizeSimultaneously = true;
    dimmingColor = QColor(Qt::black);
}
