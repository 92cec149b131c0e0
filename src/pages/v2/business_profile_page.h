#pragma once
// Business Profile: the form in which the business describes itself for its AI assistant (identity,
// location and time zone, reply language and tone, the week's opening hours, public contact and the
// handoff contact). It reads the profile once and writes it back whole with one save. Until a load
// has succeeded nothing can be saved: a save after a failed load would replace the stored profile
// with the form's defaults. Pushed by the settings hub as "BusinessProfile".
#include "pages/v2/pushed_screen.h"
#include "model/company_profile.h"

#include <QList>
#include <QTime>
#include <QWidget>
#include <array>

class CCChip;
class CCDropDown;
class CCPrimaryButton;
class CCSegmentedControl;
class CCSwitch;
class CCTextField;
class QStackedLayout;
class StyledLabel;

// One weekday: its name, the open switch and, while open, the opening and closing time chips; the
// muted word "Closed" otherwise. The page owns the hours; the row only shows one and reports taps.
class WorkingHourRow : public QWidget {
    Q_OBJECT
public:
    static const QStringList& dayNames();  // "Sunday" … "Saturday"

    explicit WorkingHourRow(const WorkingHour& hour, QWidget* parent = nullptr);
    void setHour(const WorkingHour& hour);
    const WorkingHour& hour() const { return m_hour; }

    CCSwitch* openSwitch() const { return m_switch; }
    CCChip* openChip() const { return m_openChip; }
    CCChip* closeChip() const { return m_closeChip; }
    bool showsClosed() const;

signals:
    void openToggled(bool open);
    void timeTapped(bool opening);

private:
    WorkingHour m_hour;
    StyledLabel* m_name = nullptr;
    CCSwitch* m_switch = nullptr;
    QWidget* m_times = nullptr;
    CCChip* m_openChip = nullptr;
    CCChip* m_closeChip = nullptr;
    StyledLabel* m_closed = nullptr;
};

class BusinessProfilePage : public QWidget {
    Q_OBJECT
public:
    // The nine text fields, in the order of the form.
    enum class Field { BusinessName, Description, Country, City, Address, Phone, Website, HandoffPhone, HandoffMessage };
    static constexpr int kFieldCount = 9;
    static inline const QString kLoadFailedText = QStringLiteral("Could not load your business profile.");

    explicit BusinessProfilePage(QWidget* parent = nullptr);

    // "HH:mm" read for the picker: the hour is the first part, the minute the second; a part that is
    // not a number, or out of range, reads as 9 hours and 0 minutes.
    static QTime _parseHHmm(const QString& text);
    // Hour and minute, each two digits, joined by ":".
    static QString _fmtHHmm(const QTime& time);
    // The industry keys' labels, in the order of CompanyProfile::industries().
    static const QStringList& industryLabels();

    // For tests and the host.
    bool isLoading() const { return _loading; }
    bool isSaving() const { return _saving; }
    bool loadFailed() const { return m_loadFailed; }
    CCTextField* field(Field f) const { return m_fields[int(f)]; }
    CCDropDown* industryDropDown() const { return m_industry; }
    CCDropDown* timezoneDropDown() const { return m_timezone; }
    CCSegmentedControl* languageControl() const { return m_language; }
    CCSegmentedControl* toneControl() const { return m_tone; }
    WorkingHourRow* hourRow(int day) const { return m_hourRows.value(day); }
    CCPrimaryButton* saveButton() const { return m_save; }
    QWidget* failureView() const { return m_failure; }
    const QList<WorkingHour>& hours() const { return _hours; }
    // The profile a save would send now.
    CompanyProfile formProfile() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _load();
    void _retry();
    void _fill(const CompanyProfile& profile);
    void _save();
    void _pickTime(int day, bool opening);
    void _setHour(int day, const WorkingHour& hour);
    void _snack(const QString& text, bool error = false, bool withRetry = false);
    void _refresh();
    QWidget* _buildForm();
    CCTextField* _field(Field f, const QString& label, const QString& hint, int lines = 1, bool mono = false,
                        bool directionAware = false);

    bool _loading = true;
    bool _saving = false;
    bool m_loadFailed = false;
    QString _industry = QStringLiteral("other");
    QString _timezone;
    int _languageIndex = 0;
    int _toneIndex = 0;
    QStringList _socialLinks;
    QList<WorkingHour> _hours;

    QStackedLayout* m_stack = nullptr;
    LoadFailureView* m_failure = nullptr;
    std::array<CCTextField*, kFieldCount> m_fields{};
    CCDropDown* m_industry = nullptr;
    CCDropDown* m_timezone = nullptr;
    CCSegmentedControl* m_language = nullptr;
    CCSegmentedControl* m_tone = nullptr;
    QList<WorkingHourRow*> m_hourRows;
    CCPrimaryButton* m_save = nullptr;
};
