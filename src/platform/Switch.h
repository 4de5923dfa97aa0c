#pragma once
#include <QAbstractButton>

// An on/off switch of touch size: a rounded track with a knob, green when on. A tap turns it
// and emits valueChanged(); setOn() turns it without a signal, as the platform's switch does.
class Switch : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr QSize kSize{51, 31};

    explicit Switch(QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user turned the switch.
    void valueChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};
