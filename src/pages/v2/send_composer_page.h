#pragma once
// The working screen of one saved broadcast list: its header with the member count, rename and
// delete; the members strip with adding (from the contacts picker or pasted numbers) and removing;
// and sending a text or one captioned file to every member, echoed as local bubbles while the
// screen is open.
//
// Its route always ends with a bool, whichever way it is left (its back button, Esc, any pop): true
// when the list changed (members added or removed, name saved) or was deleted, so the opener knows
// whether to reload.
#include "model/contact_group.h"
#include "platform/navigator.h"

#include <QFuture>
#include <QList>
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

class CCEmptyState;
class ChipFlowView;
class QAbstractButton;
class GlyphButton;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class StyledLabel;

class SendComposerPage : public QWidget, public RouteResultSource {
    Q_OBJECT
public:
    static constexpr int kInterval = 10;  // what the backend paces the fan-out with

    enum class Status { Sending, Sent, Failed };
    struct Attachment {
        QString path;
        QString name;
        bool isImage = false;
        bool operator==(const Attachment&) const = default;
    };
    struct Bubble {
        QString text;  // trimmed; empty when a file went alone
        QString time;
        std::optional<Attachment> attachment;
        Status status = Status::Sending;
    };

    // clock: the local time bubbles are stamped with (the system clock when empty).
    SendComposerPage(const QString& groupId, const QString& groupName, QWidget* parent = nullptr,
                     std::function<QTime()> clock = {});

    // "12:05 AM", "1:07 PM".
    static QString _now(QTime time);
    // "3 added, 1 already in list, 2 invalid" from an add reply.
    static QString addedText(const QJsonObject& reply);
    // "1 recipient", "0 recipients".
    static QString recipientsText(int count);

    QVariant routeResult() const override { return m_changed; }

    QString groupId() const { return m_groupId; }
    const std::optional<ContactGroup>& group() const { return m_group; }
    bool isLoadingGroup() const { return m_loadingGroup; }
    bool changed() const { return m_changed; }
    bool membersExpanded() const { return m_membersExpanded; }
    const QList<Bubble>& bubbles() const { return m_bubbles; }
    const std::optional<Attachment>& attachment() const { return m_attachment; }
    QString _name() const { return m_group ? m_group->name : m_groupName; }
    int _recipients() const { return m_group ? m_group->memberCount : 0; }
    bool _canSend() const;

    // What shows, for tests and screenshots.
    QString titleText() const;
    QString subtitleText() const;
    QString bannerText() const;  // "" while the spinner shows
    QString hintText() const;    // "" when bubbles show
    // Stands in the conversation area's place while no load has brought the list.
    CCEmptyState* failureView() const { return m_failedView; }
    QString membersNote() const; // "" when chips show or the strip is closed
    QStringList memberChips() const;
    ChipFlowView* membersView() const { return m_chipsView; }
    QPlainTextEdit* input() const;
    GlyphButton* sendButton() const { return m_sendButton; }
    GlyphButton* addMediaButton() const { return m_mediaButton; }
    GlyphButton* renameButton() const { return m_rename; }
    GlyphButton* deleteButton() const { return m_delete; }
    GlyphButton* backButton() const { return m_back; }
    QAbstractButton* headerArea() const;
    QWidget* addMembersAction() const { return m_addAction; }
    QWidget* attachmentPreview() const { return m_preview; }

    // The screen's actions, as its controls run them.
    QFuture<void> _fetchGroup();
    void _send();
    void _openMediaSheet();
    void _addMembers();
    void _removeMember(const QString& number);
    void _edit();
    void _delete();
    void _toggleMembers();
    void _dropAttachment();
    // Closes the screen with its changed flag.
    void _leave();

signals:
    void groupLoadEnded();
    void sendEnded();
    // A members add or removal has ended (its reply shown).
    void membersEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class HeaderArea;
    class Chevron;
    class InputField;
    void _refresh();
    void _refreshMembers();
    void _refreshBubbles();
    void _refreshPreview();
    void _setAttachment(std::optional<Attachment> attachment);
    void _sendMembers(const QString& numbers);
    void _pickImage(bool camera);
    void _pickDocument();
    void _scrollToEnd();
    void _close(bool result);

    QString m_groupId;
    QString m_groupName;
    std::function<QTime()> m_clock;
    QList<Bubble> m_bubbles;
    bool m_hasText = false;
    std::optional<Attachment> m_attachment;
    std::optional<ContactGroup> m_group;
    bool m_loadingGroup = true;
    bool m_changed = false;
    bool m_membersExpanded = true;
    bool m_closing = false;
    int m_loadGeneration = 0;

    GlyphButton* m_back = nullptr;
    HeaderArea* m_headerArea = nullptr;
    StyledLabel* m_title = nullptr;
    StyledLabel* m_subtitle = nullptr;
    Chevron* m_chevron = nullptr;
    GlyphButton* m_rename = nullptr;
    GlyphButton* m_delete = nullptr;
    QWidget* m_strip = nullptr;
    StyledLabel* m_description = nullptr;
    StyledLabel* m_recipientsLabel = nullptr;
    QWidget* m_addAction = nullptr;
    StyledLabel* m_note = nullptr;
    ChipFlowView* m_chipsView = nullptr;
    QWidget* m_spinner = nullptr;
    QScrollArea* m_scroll = nullptr;
    CCEmptyState* m_failedView = nullptr;
    StyledLabel* m_banner = nullptr;
    StyledLabel* m_hint = nullptr;
    QVBoxLayout* m_bubbleColumn = nullptr;
    QList<QWidget*> m_bubbleWidgets;
    QWidget* m_preview = nullptr;
    QWidget* m_previewThumb = nullptr;
    StyledLabel* m_previewName = nullptr;
    GlyphButton* m_mediaButton = nullptr;
    InputField* m_input = nullptr;
    GlyphButton* m_sendButton = nullptr;
};
