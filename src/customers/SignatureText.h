#pragma once
#include <QImage>
#include <QString>

// A customer's signature as the back office keeps it: the drawing redrawn 200 points wide (the
// height in proportion, rounded up to a whole point) at the drawing's own scale, on a
// transparent background, as PNG in Base64 without line breaks. Empty for an empty drawing.
QString privacySignatureText(const QImage& signature);
