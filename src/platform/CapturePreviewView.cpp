/*
 * Paints a capture session's latest frame, read once at construction and then replaced on each
 * signal, over black.
 */
#include "platform/CapturePreviewView.h"

#include "platform/CaptureSession.h"

#include <QPainter>

CapturePreviewView::CapturePreviewView(CaptureSession* session, QWidget* parent)
    : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("previewLayer"));
    // Qt no longer clears the background, so paintEvent must cover the whole widget itself, which
    // the black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (session_) {
        frame_ = session_->lastFrame();
        connect(session_, &CaptureSession::frameCaptured, this, [this](const QImage& frame) {
            frame_ = frame;
            update();
        });
    }
}

void CapturePreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull() || width() <= 0 || height() <= 0)
        return;
    // A 640 x 480 frame in a 300 x 300 view scales to 400 x 300 and starts at x = -50.
    const QSize filled = frame_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame_);
}
