#pragma once
#include <QLabel>

// A one-line label that strikes through part of its text: `length` characters from `start`
// (to the end when `length` is negative), with a line of `thickness` points in the text's
// colour, thicker than the font's own strikeout can be. The cart's and the product detail's
// list prices strike the whole text; a price beside its old price strikes only the old one.
class StrikeLabel : public QLabel
{
    Q_OBJECT
public:
    // The platform's single and thick strikethrough styles.
    static constexpr double kSingle = 1.0;
    static constexpr double kThick = 2.0;

    explicit StrikeLabel(QWidget* parent = nullptr);

    void setStrikethrough(int start, int length, double thickness);
    // The whole text, however long it becomes.
    void strikeWholeText(double thickness) { setStrikethrough(0, -1, thickness); }
    void clearStrikethrough();

    bool isStruckThrough() const { return thickness_ > 0; }
    int struckStart() const { return start_; }
    // Negative: to the end of the text.
    int struckLength() const { return length_; }
    double struckThickness() const { return thickness_; }
    // Where the line is drawn, in the label's coordinates; empty when nothing is struck.
    QRect strikeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int start_ = 0;
    int length_ = 0;
    double thickness_ = 0;
};
