#pragma once
#include <QImage>
#include <QPointer>
#include <QWidget>

class CaptureSession;

// The live picture of a capture session: its latest frame filling the view, aspect kept and
// the overflow cropped. The last frame stays when the session stops.
class CapturePreviewView : public QWidget
{
    Q_OBJECT
public:
    explicit CapturePreviewView(CaptureSession* session, QWidget* parent = nullptr);

    QImage shownFrame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<CaptureSession> session_;
    QImage frame_;
};
