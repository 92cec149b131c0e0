/*
 * Holds the attachments of one screen and reports changes in two steps. Each mutating method edits
 * the list and then calls _notifyChanges, which emits the signal at once and queues the owner's
 * callback. Setting the disposed flag silences both but leaves the list usable.
 */
#include "pages/v2/media_attachment_controller.h"

#include "platform/future_utils.h"

MediaAttachmentController::MediaAttachmentController(ChangeCallback onChanged, QObject* parent)
    : QObject(parent), m_onChanged(std::move(onChanged))
{
}

MediaAttachmentController::~MediaAttachmentController() = default;

MediaAttachmentList MediaAttachmentController::attachments() const
{
    MediaAttachmentList copy;
    copy.reserve(m_attachments.size());
    for (const auto& a : m_attachments) copy.append(a);
    return copy;
}

QFuture<void> MediaAttachmentController::addAttachments(const QList<MediaAttachment>& attachments)
{
    // Each record is copied into its own shared object, so the caller's list stays independent.
    for (const auto& a : attachments) m_attachments.append(std::make_shared<MediaAttachment>(a));
    _notifyChanges();
    return cc::readyFuture();
}

void MediaAttachmentController::removeAttachment(int index)
{
    if (index < 0 || index >= m_attachments.size()) return;
    m_attachments.removeAt(index);
    _notifyChanges();
}

void MediaAttachmentController::updateCaption(int index, const QString& caption)
{
    if (index < 0 || index >= m_attachments.size()) return;
    // Edits the shared record in place, so lists handed out earlier show the new caption.
    m_attachments[index]->caption = caption;
    _notifyChanges();
}

void MediaAttachmentController::updateAllCaptions(const QString& caption)
{
    for (const auto& a : m_attachments) a->caption = caption;
    _notifyChanges();
}

void MediaAttachmentController::clearAttachments()
{
    m_attachments.clear();
    _notifyChanges();
}

void MediaAttachmentController::dispose()
{
    m_disposed = true;
}

void MediaAttachmentController::_notifyChanges()
{
    if (m_disposed) return;
    emit changed();
    // The owner's callback runs after the current step, with the list as it is then. Queued on this
    // object, so it never runs once the controller (and with it its screen) is gone.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again because dispose() may run between the queuing and this call.
            if (!m_disposed && m_onChanged) m_onChanged(attachments());
        },
        Qt::QueuedConnection);
}
