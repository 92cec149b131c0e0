#pragma once
// The "New schedule" wizard: three steps, Recipients (the business's contacts and WhatsApp groups,
// loaded in parallel behind one busy overlay, searched and ticked), Message (the recipient box, the
// text and attachments) and Schedule (recurrence, days, date, time, time zone). "Schedule message"
// uploads it, tells the live session ("schedule-job") and reports the result; OK after a success
// puts the mobile shell in the wizard's place. Pushed by the Schedule tab as "ScheduleMessages".
#include "model/schedule_wizard.h"

#include <QFuture>
#include <QMap>
#include <QWidget>

class CCCheckListModel;
class CCCheckListView;
class CCChip;
class CCDropDown;
class CCOverlayScaffold;
class CCPrimaryButton;
class CCSearchField;
class CCSegmentedControl;
class CCStepper;
class CCTextField;
class MediaAttachmentController;
class MediaAttachmentPreview;
class ProgressHUD;
class QLabel;
class QStackedWidget;
class QVariantAnimation;
class SocketService;
class StyledLabel;

class CreateScheduledMessage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDefaultTimezone = QStringLiteral("America/New_York");

    explicit CreateScheduledMessage(QWidget* parent = nullptr);
    ~CreateScheduledMessage() override;

    // The state, for tests and screenshots.
    int currentStep() const { return _currentStep; }
    bool isGroupTab() const { return _isGroupTab; }
    bool isBusy() const { return _isLoadingContacts || _isLoadingGroups || _isSubmitting; }
    bool isSubmitting() const { return _isSubmitting; }
    const QList<ScheduleWizard::Contact>& contacts() const { return _contacts; }
    const QList<ScheduleWizard::Group>& groups() const { return _groups; }
    // The ticked contacts in tick order; the ticked groups in list order.
    QList<ScheduleWizard::Contact> selectedContacts() const;
    QList<ScheduleWizard::Group> selectedGroups() const;
    QString recurrenceType() const { return _recurrenceType; }
    QString dateText() const { return _date; }
    QString timeText() const { return _time; }
    QString timezone() const { return _timezone; }
    // The recurrence text as it would be sent now.
    QString recurrenceText() const;
    // The recipients as they would be sent now.
    QStringList recipients() const;

    // The controls, for tests and screenshots.
    CCSegmentedControl* tabs() const { return m_tabs; }
    CCSearchField* searchField() const { return m_search; }
    CCCheckListModel* contactsModel() const { return m_contactsModel; }
    CCCheckListModel* groupsModel() const { return m_groupsModel; }
    CCCheckListView* contactsView() const { return m_contactsView; }
    CCCheckListView* groupsView() const { return m_groupsView; }
    QLabel* listMessage() const;          // "No contacts found" / "No groups found" while shown
    StyledLabel* recipientsCaption() const { return m_listCaption; }
    StyledLabel* boxCaption() const { return m_boxCaption; }
    CCTextField* numbersBox() const { return m_numbers; }
    CCTextField* messageField() const { return m_message; }
    MediaAttachmentController* attachmentController() const { return _attachmentController; }
    CCPrimaryButton* footerButton() const { return m_footer; }
    CCOverlayScaffold* scaffold() const { return m_scaffold; }
    ProgressHUD* hud() const { return m_hud; }
    QWidget* stepPage(int step) const { return m_stepPages.value(step); }
    QList<CCChip*> recurrenceChips() const { return m_kindChips; }
    QList<CCChip*> dayChips() const { return m_dayChips; }
    QWidget* daysSection() const { return m_daysSection; }
    CCTextField* dateField() const { return m_dateField; }
    CCTextField* timeField() const { return m_timeField; }
    CCDropDown* timezoneField() const { return m_timezoneField; }

    // What the operator's taps do.
    void selectTab(int index);
    void nextStep() { _nextStep(); }
    void previousStep() { _previousStep(); }
    void chooseRecurrence(const QString& value);
    void toggleDay(const QString& day);
    void setTimezone(const QString& name);
    QFuture<void> selectDate() { return _selectDate(); }
    QFuture<void> selectTime() { return _selectTime(); }

private:
    void _loadDeskContacts();
    void _loadGroups();
    void _filterItems();
    bool _validateCurrentStep();
    void _initializeContactData();
    void _nextStep();
    void _previousStep();
    void _goTo(int step);
    QFuture<void> _selectDate();
    QFuture<void> _selectTime();
    void _submitScheduledMessage();
    void _showResult(bool ok, const QString& unsent = QString());
    void _snack(const QString& text, int durationMs = 4000);

    QWidget* _buildRecipientsStep();
    QWidget* _buildMessageStep();
    QWidget* _buildScheduleStep();
    void _refresh();
    void _refreshBusy();
    void _refreshLists();
    void _refreshMessageStep();
    void _refreshScheduleStep();

    int _currentStep = 0;
    bool _isGroupTab = false;
    bool _isLoadingContacts = true;
    bool _isLoadingGroups = false;
    bool _isSubmitting = false;
    QList<ScheduleWizard::Contact> _contacts;
    QList<ScheduleWizard::Group> _groups;  // the ticks live in m_groupsModel, keyed by position
    // The box holds what ticks put there (not what the operator typed).
    bool m_boxFromTicks = false;
    bool m_fillingBox = false;
    MediaAttachmentController* _attachmentController = nullptr;
    SocketService* m_socket;

    QString _recurrenceType = QStringLiteral("weekly");
    QMap<int, bool> _selectedDays;  // day number -> chosen; iterates in week order
    QString _date;                  // yyyy-MM-dd, "" while none
    QString _time;                  // HH:mm, "" while none
    QString _timezone = kDefaultTimezone;

    ProgressHUD* m_hud = nullptr;
    CCOverlayScaffold* m_scaffold = nullptr;
    CCStepper* m_stepper = nullptr;
    QWidget* m_pages = nullptr;
    QList<QWidget*> m_stepPages;
    QVariantAnimation* m_slide = nullptr;
    qreal m_offset = 0;
    CCPrimaryButton* m_footer = nullptr;

    CCSegmentedControl* m_tabs = nullptr;
    CCSearchField* m_search = nullptr;
    StyledLabel* m_listCaption = nullptr;
    QStackedWidget* m_contactsStack = nullptr;
    QStackedWidget* m_groupsStack = nullptr;
    QStackedWidget* m_listStack = nullptr;
    CCCheckListModel* m_contactsModel = nullptr;
    CCCheckListModel* m_groupsModel = nullptr;
    CCCheckListView* m_contactsView = nullptr;
    CCCheckListView* m_groupsView = nullptr;
    QLabel* m_noContacts = nullptr;
    QLabel* m_noGroups = nullptr;

    MediaAttachmentPreview* m_preview = nullptr;
    StyledLabel* m_boxCaption = nullptr;
    CCTextField* m_numbers = nullptr;
    CCTextField* m_message = nullptr;

    QList<CCChip*> m_kindChips;
    QList<CCChip*> m_dayChips;
    QWidget* m_daysSection = nullptr;
    CCTextField* m_dateField = nullptr;
    CCTextField* m_timeField = nullptr;
    CCDropDown* m_timezoneField = nullptr;
};
