/*
 * Builds the business profile form, fills it from the service once and sends it back whole on
 * save. Three flags, for loading, saving and a failed load, drive everything: the code changes a
 * flag and then calls _refresh, which picks the visible view and the save button's state. A load
 * runs _load, then _fill, then _refresh; a save collects the widgets and members through
 * formProfile. Text lives in the fields themselves, while the drop-down, segment and working-hour
 * choices live in members that callbacks keep current. Each weekday row only reports taps; the
 * page changes the hours and hands the new value back to the row.
 */
#include "pages/v2/business_profile_page.h"

#include "api/api_service.h"
#include "model/json_read.h"
#include "pages/v2/pushed_screen.h"
#include "platform/overlay_host.h"
#include "platform/future_utils.h"
#include "platform/pickers.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_drop_down.h"
#include "widgets/cc_glyph.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_segmented_control.h"
#include "widgets/cc_snack.h"
#include "widgets/cc_switch.h"
#include "widgets/cc_text_field.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QPainter>
#include <QScrollArea>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One day number, 0 for Sunday to 6 for Saturday, indexes the day names, the page's hours and the
// rows, so all three must keep this length and order.
constexpr int kDays = 7;

// The section title: the small bold letter-spaced overline in the muted tone.
StyledLabel* sectionLabel(const QString& text, QWidget* parent)
{
    return new StyledLabel(text.toUpper(), AppType::overline().withColor(AppColors::muted), parent);
}

// The field label: the caption style in the muted tone.
StyledLabel* fieldLabel(const QString& text, QWidget* parent)
{
    return new StyledLabel(text, AppType::caption().withColor(AppColors::muted), parent);
}

// One entry per weekday with only the day number given; the rest comes from WorkingHour's own
// defaults. The list has to be full before the form is built, because _buildForm reads an entry
// for each row.
QList<WorkingHour> defaultHours()
{
    QList<WorkingHour> hours;
    for (int d = 0; d < kDays; ++d) hours << WorkingHour{d};
    return hours;
}

QList<CCSegment> segments(const QStringList& labels)
{
    QList<CCSegment> out;
    for (const QString& l : labels) out << CCSegment{l, std::nullopt, QColor(), std::nullopt};
    return out;
}

// The position of a stored key among the three segments. indexOf gives -1 for an unknown key and
// the clamp turns that into 0, so the first segment is chosen, and a later save writes the first
// key. The upper limit 2 fits controls of exactly three segments.
int indexIn(const QStringList& keys, const QString& key) { return std::clamp(int(keys.indexOf(key)), 0, 2); }

} // namespace

// --- one weekday ---

const QStringList& WorkingHourRow::dayNames()
{
    static const QStringList names{QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                                   QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                   QStringLiteral("Saturday")};
    return names;
}

// Creates the widgets empty and leaves names, times and visibility to setHour. Taps leave as
// signals without touching m_hour; the page answers them by calling setHour with the changed day.
WorkingHourRow::WorkingHourRow(const WorkingHour& hour, QWidget* parent) : QWidget(parent), m_hour(hour)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    m_name = new StyledLabel(QString(), AppType::body().withWeight(600), this);
    m_name->setMinimumWidth(92);
    row->addWidget(m_name);
    m_switch = new CCSwitch({false, AppColors::gold, [this](bool open) { emit openToggled(open); }, QString()}, this);
    row->addWidget(m_switch);
    row->addStretch(1);

    // The two chips and the dash share one holder, so that setHour can swap them for the word
    // "Closed" with a single visibility change.
    m_times = new QWidget(this);
    auto* times = new QHBoxLayout(m_times);
    times->setContentsMargins(0, 0, 0, 0);
    times->setSpacing(6);
    // Both chips are made alike and differ only in the flag they send: true for the opening time,
    // false for the closing time.
    const auto chip = [this](bool opening) {
        CCChip::Options o;
        o.mono = true;
        o.onTap = [this, opening] { emit timeTapped(opening); };
        return new CCChip(o, m_times);
    };
    m_openChip = chip(true);
    m_openChip->setObjectName(QStringLiteral("openChip"));
    m_closeChip = chip(false);
    m_closeChip->setObjectName(QStringLiteral("closeChip"));
    times->addWidget(m_openChip);
    times->addWidget(new StyledLabel(QStringLiteral("–"), AppType::body().withColor(AppColors::muted), m_times));
    times->addWidget(m_closeChip);
    row->addWidget(m_times);
    m_closed = new StyledLabel(QStringLiteral("Closed"), AppType::body().withColor(AppColors::muted), this);
    row->addWidget(m_closed);
    // Has to come last, since setHour uses the name, switch, chips and both alternative views
    // created above.
    setHour(hour);
}

// Brings every part of the row in line with one value, so callers need not know what changed.
// Options are read, altered and set again, which keeps the callbacks given in the constructor.
void WorkingHourRow::setHour(const WorkingHour& hour)
{
    m_hour = hour;
    // value() gives an empty name for a day outside 0 to 6 instead of reading past the list.
    const QString name = dayNames().value(hour.day);
    m_name->setText(name);
    // A style sheet colour: a palette set after the application's style sheet polished the label
    // would not show.
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg((hour.isOpen ? AppColors::ink : AppColors::muted).name()));
    CCSwitch::Options s = m_switch->options();
    s.on = hour.isOpen;
    s.label = name;
    m_switch->setOptions(s);
    for (auto [chip, text] : {std::pair{m_openChip, hour.open}, std::pair{m_closeChip, hour.close}}) {
        CCChip::Options o = chip->options();
        o.label = text;
        chip->setOptions(o);
        // The chip shows only the time, so the accessible name adds the day, for example "Monday
        // 09:00".
        chip->setAccessibleName(name + QStringLiteral(" ") + text);
    }
    m_times->setVisible(hour.isOpen);
    m_closed->setVisible(!hour.isOpen);
}

// Asks for the label's own hidden flag, not isVisible(), which would be false as long as the page
// around it is not on screen.
bool WorkingHourRow::showsClosed() const { return !m_closed->isHidden(); }

// --- the page ---

BusinessProfilePage::BusinessProfilePage(QWidget* parent) : QWidget(parent), _hours(defaultHours())
{
    // The order in which views enter the stack matters, because _refresh selects them by number: 0
    // is the frame's own view, shown while loading, 1 the failure view and 2 the form.
    m_stack = pushedScreenFrame(this, QStringLiteral("Business Profile"));

    // After a failed load: what went wrong and a way to load again; no form that could be saved.
    m_failure = new LoadFailureView(kLoadFailedText, [this] { _retry(); }, this);
    m_failure->setObjectName(QStringLiteral("businessProfileFailure"));
    m_stack->addWidget(m_failure);

    m_stack->addWidget(_buildForm());

    // Possible only after _buildForm, as it uses the segmented controls and the save button.
    // _loading starts out true, so this first call shows view 0 and disables saving before the
    // request is sent.
    _refresh();
    _load();
}

// Runs once, from the constructor, and stores the widgets that later methods use. The values shown
// here are the members' starting values; _fill replaces them after a successful load.
QWidget* BusinessProfilePage::_buildForm()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(10);

    // A titled panel; its rows go into the returned column.
    const auto section = [&](const QString& title) {
        if (!title.isEmpty()) {
            column->addSpacing(6);
            column->addWidget(sectionLabel(title, content));
        }
        auto* inner = new QWidget;
        auto* rows = new QVBoxLayout(inner);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(12);
        column->addWidget(new CCPanel(inner, content));
        return rows;
    };

    {
        auto* inner = new QWidget;
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new CCGlyph(Icon::aiAssistant, 22, AppColors::gold, inner), 0, Qt::AlignTop);
        auto* text = new StyledLabel(QStringLiteral("Tell us who your business is. Your AI assistant will use this "
                                                    "identity — hours, language, and tone — when it starts replying "
                                                    "for you in a later update."),
                                     AppType::body().withColor(AppColors::inkSoft), inner);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addWidget(new CCPanel(inner, content));
    }

    QVBoxLayout* identity = section(QStringLiteral("Identity"));
    identity->addWidget(_field(Field::BusinessName, QStringLiteral("Business name"), QStringLiteral("e.g. Glow Salon"),
                               1, false, true));
    {
        CCDropDown::Options o;
        // The stored key and its visible label are paired by position, so industryLabels() needs
        // an entry for every key in industries(), in the same order.
        for (int i = 0; i < CompanyProfile::industries().size(); ++i)
            o.entries << CCDropDown::Entry{CompanyProfile::industries()[i], industryLabels()[i]};
        o.value = _industry;
        // The callback records the key for formProfile and hands it back to the drop-down to show.
        // It reaches the drop-down through the member when it runs, by which time the assignment
        // below has been made.
        o.onChanged = [this](const QString& value) {
            _industry = value;
            m_industry->setValue(value);
        };
        m_industry = new CCDropDown(o);
        m_industry->setObjectName(QStringLiteral("industryDropDown"));
        auto* holder = new QWidget;
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        box->addWidget(fieldLabel(QStringLiteral("Industry"), holder));
        box->addWidget(m_industry);
        identity->addWidget(holder);
    }
    identity->addWidget(_field(Field::Description, QStringLiteral("Description"),
                               QStringLiteral("Short \"who we are\" the AI will use later"), 3, false, true));

    QVBoxLayout* location = section(QStringLiteral("Location & time"));
    {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(12);
        pair->addWidget(_field(Field::Country, QStringLiteral("Country"), QStringLiteral("UAE")));
        pair->addWidget(_field(Field::City, QStringLiteral("City"), QStringLiteral("Dubai")));
        location->addLayout(pair);
    }
    location->addWidget(_field(Field::Address, QStringLiteral("Address"), QStringLiteral("Street / area / unit"), 1,
                               false, true));
    {
        auto* holder = new QWidget;
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        box->addWidget(fieldLabel(QStringLiteral("Timezone"), holder));
        m_timezone = new CCDropDown(CCDropDown::timeZoneOptions(_timezone, QStringLiteral("Select your timezone"),
                                                                 [this](const QString& value) {
                                                                     _timezone = value;
                                                                     m_timezone->setValue(value);
                                                                 }),
                                    holder);
        m_timezone->setObjectName(QStringLiteral("timezoneDropDown"));
        box->addWidget(m_timezone);
        location->addWidget(holder);
    }

    QVBoxLayout* voice = section(QStringLiteral("Voice"));
    {
        auto* holder = new QWidget;
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        // Segment positions stand for the keys in CompanyProfile::languages(), both when loading
        // and when saving, so the labels must follow that list's order. The same holds for the
        // tones below: choosing "Concise" stores 2, and formProfile writes the third tone key.
        m_language = new CCSegmentedControl({segments({QStringLiteral("Auto"), QStringLiteral("العربية"),
                                                       QStringLiteral("English")}),
                                             0,
                                             [this](int i) {
                                                 _languageIndex = i;
                                                 _refresh();
                                             }},
                                            holder);
        m_language->setObjectName(QStringLiteral("languageControl"));
        m_tone = new CCSegmentedControl({segments({QStringLiteral("Friendly"), QStringLiteral("Formal"),
                                                   QStringLiteral("Concise")}),
                                         0,
                                         [this](int i) {
                                             _toneIndex = i;
                                             _refresh();
                                         }},
                                        holder);
        m_tone->setObjectName(QStringLiteral("toneControl"));
        box->addWidget(fieldLabel(QStringLiteral("Default language"), holder));
        box->addWidget(m_language);
        box->addSpacing(6);
        box->addWidget(fieldLabel(QStringLiteral("Tone of voice"), holder));
        box->addWidget(m_tone);
        voice->addWidget(holder);
    }

    QVBoxLayout* hours = section(QStringLiteral("Working hours"));
    // Tighter than the 12 px other sections use, because each weekday row brings 4 px margins
    // above and below.
    hours->setSpacing(2);
    for (int d = 0; d < kDays; ++d) {
        auto* row = new WorkingHourRow(_hours[d]);
        row->setObjectName(QStringLiteral("hourRow%1").arg(d));
        // The change starts from the day's current entry at the time of the tap and names only the
        // open flag. _setHour then updates the row that sent the signal.
        connect(row, &WorkingHourRow::openToggled, this,
                [this, d](bool open) { _setHour(d, _hours[d].copyWith({open, std::nullopt, std::nullopt})); });
        connect(row, &WorkingHourRow::timeTapped, this, [this, d](bool opening) { _pickTime(d, opening); });
        hours->addWidget(row);
        m_hourRows << row;
    }

    QVBoxLayout* contact = section(QStringLiteral("Contact"));
    contact->addWidget(_field(Field::Phone, QStringLiteral("Public phone"), QStringLiteral("+9714…"), 1, true));
    contact->addWidget(_field(Field::Website, QStringLiteral("Website"), QStringLiteral("https://…"), 1, true));

    QVBoxLayout* handoff = section(QStringLiteral("Handoff"));
    {
        auto* note = fieldLabel(QStringLiteral("Used when the AI hands a chat to a human (activates in a later update)."),
                                nullptr);
        note->setWordWrap(true);
        handoff->addWidget(note);
    }
    handoff->addWidget(_field(Field::HandoffPhone, QStringLiteral("Handoff phone"), QStringLiteral("+97150…"), 1, true));
    handoff->addWidget(_field(Field::HandoffMessage, QStringLiteral("Handoff message"),
                              QStringLiteral("e.g. A team member will reply shortly."), 2, false, true));

    column->addSpacing(8);
    CCPrimaryButton::Options save;
    save.label = QStringLiteral("Save profile");
    save.onPressed = [this] { _save(); };
    m_save = new CCPrimaryButton(save, content);
    m_save->setObjectName(QStringLiteral("saveProfileButton"));
    column->addWidget(m_save);
    OverlayHost::keepSnackBarsAbove(m_save);
    column->addStretch(1);
    return screenScrollArea(content, this);
}

// Creates one text field and files it under its enum number, where field() finds it. _fill and
// formProfile use all nine without a null check, so a new Field value needs a call here and a
// larger kFieldCount. The number also forms the object name: City is "field3".
CCTextField* BusinessProfilePage::_field(Field f, const QString& label, const QString& hint, int lines, bool mono,
                                         bool directionAware)
{
    CCTextField::Options o;
    o.label = label;
    o.hint = hint;
    o.lines = lines;
    o.mono = mono;
    o.followsDirection = directionAware;
    auto* field = new CCTextField(o);
    field->setObjectName(QStringLiteral("field%1").arg(int(f)));
    m_fields[int(f)] = field;
    return field;
}

const QStringList& BusinessProfilePage::industryLabels()
{
    static const QStringList labels{QStringLiteral("Salon"),      QStringLiteral("Clinic"),   QStringLiteral("Real Estate"),
                                    QStringLiteral("Retail"),     QStringLiteral("Restaurant"), QStringLiteral("Services"),
                                    QStringLiteral("Other")};
    return labels;
}

// Carries the flags and the two segment indexes over to the widgets. Call it after changing any of
// them; nothing else switches the view or enables the save button.
void BusinessProfilePage::_refresh()
{
    // Loading is tested first because _retry leaves m_loadFailed set while the new request runs;
    // the other order would keep the failure view up during a retry.
    m_stack->setCurrentIndex(_loading ? 0 : m_loadFailed ? 1 : 2);
    CCSegmentedControl::Options language = m_language->options();
    language.selectedIndex = _languageIndex;
    m_language->setOptions(language);
    CCSegmentedControl::Options tone = m_tone->options();
    tone.selectedIndex = _toneIndex;
    m_tone->setOptions(tone);
    CCPrimaryButton::Options save = m_save->options();
    save.label = _saving ? QStringLiteral("Saving…") : QStringLiteral("Save profile");
    // The same three conditions that _save checks before it starts.
    save.enabled = !_saving && !_loading && !m_loadFailed;
    m_save->setOptions(save);
}

// Expects _loading to be true already, from its initial value or from _retry, and clears it when
// the reply arrives.
void BusinessProfilePage::_load()
{
    cc::whenDone(APIService::getCompanyProfile(), this, [this](QFuture<ReplyMap> done) {
        const ReplyMap reply = Reply::of(done);
        // Stays empty both when the request did not succeed and when a good reply holds no
        // "profile" object; either case counts as a failed load and keeps the form out of reach.
        std::optional<CompanyProfile> profile;
        if (Reply::loaded(reply))
            if (const auto map = JsonRead::object(reply, u"profile")) profile = CompanyProfile::fromJson(*map);
        m_loadFailed = !profile;
        // Must precede _refresh, since _fill only stores the language and tone indexes and
        // _refresh is what shows them.
        if (profile) _fill(*profile);
        _loading = false;
        _refresh();
        if (m_loadFailed) {
            // A refusal's own words when it has some; a reply without a usable profile is ours to name.
            const QString text = Reply::ok(reply) ? kLoadFailedText : Reply::messageOnly(reply, kLoadFailedText);
            m_failure->setText(text);
            _snack(text, true, true);
        }
    });
}

// Reached from the failure view and from the snack bar's action, which can still be tapped after
// the other one was used. The check lets one request run at a time and stops a late tap from
// loading again over a form that is already filled and perhaps edited.
void BusinessProfilePage::_retry()
{
    if (_loading || !m_loadFailed) return;
    _loading = true;
    _refresh();
    _load();
}

// Overwrites the whole form with the stored profile. Texts, drop-downs and hours show at once; the
// language and tone wait for the caller's _refresh.
void BusinessProfilePage::_fill(const CompanyProfile& p)
{
    const std::pair<Field, QString> texts[] = {
        {Field::BusinessName, p.businessName}, {Field::Country, p.country},       {Field::City, p.city},
        {Field::Description, p.businessDescription}, {Field::Address, p.address}, {Field::Phone, p.phone},
        {Field::Website, p.website},           {Field::HandoffPhone, p.handoffPhone},
        {Field::HandoffMessage, p.handoffMessage}};
    for (const auto& [f, text] : texts) field(f)->setText(text);
    _industry = p.industry;
    m_industry->setValue(_industry);
    _timezone = p.timezone;
    m_timezone->setValue(_timezone);
    _languageIndex = indexIn(CompanyProfile::languages(), p.languageDefault);
    _toneIndex = indexIn(CompanyProfile::tones(), p.toneOfVoice);
    // The form has no field for these links; they are kept so that formProfile can send them back
    // and a save does not drop them.
    _socialLinks = p.socialLinks;
    // A stored day replaces its row; of two for one day the later wins; others keep their default.
    for (const WorkingHour& h : p.workingHours)
        if (h.day >= 0 && h.day < kDays) _setHour(h.day, h);
}

// The one way a day changes after construction, whether by load, switch or time picker, so that
// _hours and the visible row stay equal. The day is used as an index unchecked; _fill filters
// stored days before calling.
void BusinessProfilePage::_setHour(int day, const WorkingHour& hour)
{
    _hours[day] = hour;
    m_hourRows[day]->setHour(hour);
}

// Gathers what a save sends: texts straight from the fields without surrounding spaces, the other
// values from the members. All seven days are included, also those still at their default.
CompanyProfile BusinessProfilePage::formProfile() const
{
    CompanyProfile p;
    const auto text = [this](Field f) { return field(f)->text().trimmed(); };
    p.businessName = text(Field::BusinessName);
    p.industry = _industry;
    p.country = text(Field::Country);
    p.city = text(Field::City);
    p.timezone = _timezone;
    // Turns the segment index back into its key, the reverse of indexIn.
    p.languageDefault = CompanyProfile::languages().value(_languageIndex);
    p.toneOfVoice = CompanyProfile::tones().value(_toneIndex);
    p.businessDescription = text(Field::Description);
    p.address = text(Field::Address);
    p.workingHours = _hours;
    p.phone = text(Field::Phone);
    p.website = text(Field::Website);
    p.socialLinks = _socialLinks;
    p.handoffPhone = text(Field::HandoffPhone);
    p.handoffMessage = text(Field::HandoffMessage);
    return p;
}

// Sends the complete profile, not the differences, which is why it refuses to run before a load
// has succeeded. It also refuses while another save is under way.
void BusinessProfilePage::_save()
{
    if (_saving || _loading || m_loadFailed) return;
    _saving = true;
    _refresh();
    // The profile is read at this moment; text typed while the request runs is not part of it and
    // waits for the next save.
    cc::whenDone(APIService::saveCompanyProfile(formProfile().toJson()), this, [this](QFuture<ReplyMap> done) {
        const ReplyMap reply = Reply::of(done);
        // Cleared for success and failure alike, so the button comes back either way. The fields
        // are left as they are, and after a failure the operator can press save again.
        _saving = false;
        _refresh();
        if (Reply::ok(reply)) _snack(QStringLiteral("Business profile saved"));
        else _snack(Reply::messageOnly(reply, QStringLiteral("Could not save profile")), true);
    });
}

// Hour and minute fall back separately: "25:30" gives 9:30, "14:75" gives 14:00, and "14" without
// a colon gives 14:00. The result is therefore always a valid time to open the picker with.
QTime BusinessProfilePage::_parseHHmm(const QString& text)
{
    const QStringList parts = text.split(u':');
    const std::optional<int> hour = JsonRead::parseInteger(parts.value(0));
    const std::optional<int> minute = parts.size() > 1 ? JsonRead::parseInteger(parts[1]) : std::nullopt;
    const int h = hour && *hour >= 0 && *hour <= 23 ? *hour : 9;
    const int m = minute && *minute >= 0 && *minute <= 59 ? *minute : 0;
    return QTime(h, m);
}

// Pads both numbers to two digits with zeros, so 9 hours 5 minutes becomes "09:05", a form
// _parseHHmm reads back unchanged.
QString BusinessProfilePage::_fmtHHmm(const QTime& time)
{
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// Opens the picker at the day's present opening or closing time and stores the choice when the
// picker finishes. The two times are not compared with each other.
void BusinessProfilePage::_pickTime(int day, bool opening)
{
    const WorkingHour& hour = _hours[day];
    const QTime initial = _parseHHmm(opening ? hour.open : hour.close);
    cc::whenDone(Pickers::instance().pickTime(initial, this), this,
                 [this, day, opening](QFuture<std::optional<QTime>> done) {
                     // The count is checked first because a future that ended without a result has
                     // nothing for result() to return. An empty optional or an invalid time also
                     // leaves the day as it was.
                     if (done.resultCount() == 0 || !done.result() || !done.result()->isValid()) return;
                     const QString text = _fmtHHmm(*done.result());
                     WorkingHour::Changes change;
                     (opening ? change.open : change.close) = text;
                     // Reads the day again instead of using the entry from when the picker opened,
                     // so a change made to it in the meantime is kept.
                     _setHour(day, _hours[day].copyWith(change));
                 });
}

void BusinessProfilePage::_snack(const QString& text, bool error, bool withRetry)
{
    SnackOptions options;
    if (withRetry) {
        // The snack bar may outlive the page, so its action holds a guarded pointer and does
        // nothing once the page is gone.
        options.action = SnackBarAction{QStringLiteral("Retry"), [page = QPointer<BusinessProfilePage>(this)] {
                                            if (page) page->_retry();
                                        }};
    }
    ccSnack(this, text, error ? SnackTone::Error : SnackTone::Success, options);
}

// Paints the shared background over the page's full rectangle, whatever part was asked for, so the
// pattern is laid out from the page's size and not from the exposed area.
void BusinessProfilePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CommandCenterBackground::paint(p, QRectF(rect()));
}
