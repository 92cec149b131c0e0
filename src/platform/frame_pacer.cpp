#include "platform/frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

FramePacer::FramePacer(QWidget* window, int frameMs) : QObject(window), m_window(window), m_frameMs(frameMs)
{
    m_held.setSingleShot(true);
    m_held.setTimerType(Qt::PreciseTimer);
    connect(&m_held, &QTimer::timeout, this, &FramePacer::flush);
    if (window) window->installEventFilter(this);
}

FramePacer::~FramePacer()
{
    if (m_window) m_window->removeEventFilter(this);
}

void FramePacer::flush()
{
    m_held.stop();
    if (!m_window) return;
    // The window's backing store still holds the region changed since the held request; this request
    // paints it.
    m_passing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_passing = false;
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest) return false;
    if (m_passing || !m_lastPaint.isValid() || m_lastPaint.elapsed() >= m_frameMs) {
        m_held.stop();
        m_lastPaint.start();
        return false;
    }
    // Painted within this frame: the request waits for the frame's end, and what changes meanwhile
    // joins it.
    if (!m_held.isActive()) m_held.start(int(m_frameMs - m_lastPaint.elapsed()));
    return true;
}
