#pragma once
// The attachments picked for one screen. The screen that creates the controller owns it and redraws
// from its change callback; listeners hear of a change first, at once, and the callback follows in a
// later turn of the event loop with the list as it is then.
#include "pages/v2/media_attachment.h"

#include <QFuture>
#include <QObject>
#include <functional>

class MediaAttachmentController : public QObject {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const MediaAttachmentList&)>;

    explicit MediaAttachmentController(ChangeCallback onChanged, QObject* parent = nullptr);
    ~MediaAttachmentController() override;

    // A new copy of the held list, in order; later additions and removals do not show in it.
    MediaAttachmentList attachments() const;
    bool hasAttachments() const { return !m_attachments.isEmpty(); }
    int count() const { return int(m_attachments.size()); }

    // Appends all of them in order and notifies once, also for an empty list. Completes when done;
    // callers wait for it before relying on the new count.
    QFuture<void> addAttachments(const QList<MediaAttachment>& attachments);
    // Out-of-range indices change nothing and notify nobody.
    void removeAttachment(int index);
    void updateCaption(int index, const QString& caption);  // the text as given, untrimmed
    void updateAllCaptions(const QString& caption);         // notifies also when nothing is held
    void clearAttachments();                                // notifies also when nothing was held

    // After this the controller notifies nobody and its change callback is no longer called.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    // The listeners: emitted at once on every change.
    void changed();

private:
    void _notifyChanges();

    ChangeCallback m_onChanged;
    QList<std::shared_ptr<MediaAttachment>> m_attachments;
    bool m_disposed = false;
};
