#pragma once
#include <QString>

class QLabel;
class QWidget;

// The header of a one-section table on the payment screens: a centred black caption on the
// grouped-table background, at least a touch high, named "tableHeader".
QLabel* makeSectionHeader(const QString& text, QWidget* parent);
