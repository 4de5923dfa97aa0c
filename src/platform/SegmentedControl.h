#pragma once
#include <QColor>
#include <QStringList>
#include <QWidget>

// A row of segments of touch size, one of them selected: the selected one is filled with the
// tint colour. A tap on another segment selects it and emits valueChanged(); setting the
// selection from code emits nothing, as the platform's control does.
class SegmentedControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kNoSegment = -1;
    static constexpr int kHeight = 36;

    explicit SegmentedControl(QWidget* parent = nullptr);
    explicit SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    int numberOfSegments() const { return int(titles_.size()); }
    QString titleForSegment(int index) const { return titles_.value(index); }
    void setTitle(const QString& title, int index);
    // `index` is clamped to the segments there are; animated or not, the change is immediate.
    void insertSegment(const QString& title, int index, bool animated);
    void removeSegment(int index, bool animated);
    void removeAllSegments();

    // kNoSegment when none is selected.
    int selectedSegmentIndex() const { return selected_; }
    // An index outside the segments selects none.
    void setSelectedSegmentIndex(int index);

    // Where segment `index` is drawn, in the control's coordinates (tests tap its centre).
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user selected the segment `index`.
    void valueChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList titles_;
    int selected_ = kNoSegment;
    QColor tint_ = QColor(0x00, 0x7A, 0xFF);
};
